// The core classes: the class registries' order and search rules, the doubly
// linked list, the shared timer window, event-handler collections, object
// links, owned persistents and the free functions.
#include "LookAndFeelTest.h"
#include "cxClasses.h"
#include "cxContainer.h"
#include "Streams.h"
#include "support/OneShotTimer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace tvk;
using laf_test::LookAndFeel;
using laf_test::PumpUntil;

namespace {

// TItemA, TItemB and TItemC form one line of descent, and TOther shares only TObject with it. The
// registry tests depend on this shape: lookups for C must reach its ancestors, and lookups for
// TOther must find nothing.
class TItemA : public TObject {
public:
  TVK_CLASS(TItemA, TObject)
};
class TItemB : public TItemA {
public:
  TVK_CLASS(TItemB, TItemA)
};
class TItemC : public TItemB {
public:
  TVK_CLASS(TItemC, TItemB)
};
class TOther : public TObject {
public:
  TVK_CLASS(TOther, TObject)
};
// The two classes registered to serve an item class. They stand apart from the item classes, so
// the answer of a lookup tells which registration gave it.
class TServesA : public TObject {
public:
  TVK_CLASS(TServesA, TObject)
};
class TServesB : public TObject {
public:
  TVK_CLASS(TServesB, TObject)
};

// The tests compare classes by the address of their class info, so each name here stands for one
// identity.
TClass A = &TItemA::StaticClassInfo(), B = &TItemB::StaticClassInfo(), C = &TItemC::StaticClassInfo(),
       Other = &TOther::StaticClassInfo(), SA = &TServesA::StaticClassInfo(), SB = &TServesB::StaticClassInfo();

// Returns the item classes in list order, so one comparison with an expected vector checks both
// which entries are there and how they are ordered.
std::vector<TClass> ItemClasses(const TcxRegisteredClassList& list) {
  std::vector<TClass> classes;
  for (int i = 0; i < list.Count(); ++i) classes.push_back(list.Items(i).ItemClass);
  return classes;
}

}  // namespace

TEST(RegisteredClassList, KeepsAncestorsBeforeDescendantsWhicheverComesFirst) {
  // Both lists get the same two pairs, in opposite orders, and both must end as A, B. The order
  // comes from ancestry and not from the time of registration.
  TcxRegisteredClassList baseFirst;
  baseFirst.Register(A, SA);
  baseFirst.Register(B, SB);
  EXPECT_EQ((std::vector<TClass>{A, B}), ItemClasses(baseFirst));

  TcxRegisteredClassList descendantFirst;
  descendantFirst.Register(B, SB);
  descendantFirst.Register(A, SA);
  EXPECT_EQ((std::vector<TClass>{A, B}), ItemClasses(descendantFirst));

  // C is registered in neither list and descends from both A and B. SB as the answer shows that
  // the nearest registered ancestor wins, which is why descendants have to be told apart from
  // their ancestors in the list.
  for (const TcxRegisteredClassList* list : {&baseFirst, &descendantFirst}) {
    EXPECT_EQ(SB, list->FindClass(C)) << "a class derived from B finds B's registration";
    EXPECT_EQ(SB, list->FindClass(B));
    EXPECT_EQ(SA, list->FindClass(A));
    EXPECT_EQ(nullptr, list->FindClass(Other));
  }
  // The index starts at an arbitrary value, and just the returned false is checked. Nothing here
  // promises what Find leaves in it on a miss.
  int index = 7;
  EXPECT_FALSE(descendantFirst.Find(Other, index));
}

TEST(RegisteredClassList, RepeatsAddEntriesAndUnregisterRemovesEveryCopyOfThePair) {
  TcxRegisteredClassList list;
  list.Register(A, SA);
  // The list does not merge repeats: two equal pairs and one with another registered class make 3
  // entries. Unregister then matches on the whole pair, so it takes both copies of (A, SA) and
  // leaves the one entry for SB.
  list.Register(A, SA);
  list.Register(A, SB);
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(SB, list.FindClass(A)) << "the newest of equal item classes is met first";
  list.Unregister(A, SA);
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ(SB, list.Items(0).RegisteredClass);
  list.Unregister(A, SA);  // absent: nothing
  EXPECT_EQ(1, list.Count());
}

TEST(RegisteredClasses, DescriptionsHintsRepeatsRemovalAndSorting) {
  TcxRegisteredClasses classes;
  // The text is split at its bar into a description and a hint. Without a bar, as for "Memo", the
  // whole text serves as both. The second registration of B changes nothing, so three calls leave
  // 2 entries.
  classes.Register(B, L"TextEdit|Represents a single line text editor");
  classes.Register(B, L"Second|ignored");
  classes.Register(A, L"Memo");
  ASSERT_EQ(2, classes.Count());
  EXPECT_EQ(L"TextEdit", classes.GetDescriptionByClass(B)) << "the first description stands";
  EXPECT_EQ(L"Represents a single line text editor", classes.GetHintByClass(B));
  EXPECT_EQ(L"Memo", classes.GetDescriptionByClass(A));
  EXPECT_EQ(L"Memo", classes.GetHintByClass(A));
  // C descends from B, yet has no description. This lookup wants the exact class, unlike FindClass
  // of TcxRegisteredClassList, which goes up to an ancestor.
  EXPECT_EQ(L"", classes.GetDescriptionByClass(C));
  EXPECT_EQ(B, classes.FindByDescription(L"TextEdit"));
  // Searches by description and by class name respect case, although the sorting below does not.
  EXPECT_EQ(nullptr, classes.FindByDescription(L"textedit"));
  EXPECT_EQ(nullptr, classes.FindByDescription(L""));
  EXPECT_EQ(A, classes.FindByClassName(L"TItemA"));
  EXPECT_EQ(nullptr, classes.FindByClassName(L"titema"));

  // Until sorting is switched on, entries stand as they were registered, so B is first. SetSorted
  // also reorders the entries that are already held.
  EXPECT_EQ(B, classes.Items(0));
  classes.SetSorted(true);
  EXPECT_EQ(A, classes.Items(0)) << "Memo before TextEdit";
  // The lower-case "a" (97) comes after "M" (77) by character code, so "alpha" gets in front of
  // "Memo" only when case is ignored.
  classes.Register(C, L"alpha");
  EXPECT_EQ(C, classes.Items(0)) << "sorted without regard to case as entries come";
  classes.Unregister(A);
  // A class that is not held has index -1. Three entries less the removed A leave two.
  EXPECT_EQ(-1, classes.GetIndexByClass(A));
  EXPECT_EQ(2, classes.Count());
}

TEST(DoublyLinkedList, AddInsertDeleteAndRemoveKeepBothDirectionsAndTheLast) {
  TcxDoublyLinkedObjectList list;
  EXPECT_EQ(nullptr, list.First());
  EXPECT_EQ(0, list.Count());
  TcxDoublyLinkedObject* a = list.Add();
  TcxDoublyLinkedObject* b = list.Add();
  EXPECT_EQ(a, list.First());
  EXPECT_EQ(b, list.Last());
  EXPECT_EQ(a, b->Prev());
  EXPECT_EQ(b, a->Next());

  // Both insert calls take the place first and the object to insert second. The chain a, b becomes
  // a, middle, b and then a, middle, b, tail.
  auto* middle = new TcxDoublyLinkedObject();
  list.InsertBefore(b, middle);
  auto* tail = new TcxDoublyLinkedObject();
  list.InsertAfter(b, tail);
  EXPECT_EQ(tail, list.Last()) << "inserted after the last, it becomes the last";
  EXPECT_EQ(4, list.Count());
  EXPECT_EQ(middle, a->Next());
  EXPECT_EQ(b, middle->Next());

  list.Delete(tail);  // unlinked, not freed
  EXPECT_EQ(b, list.Last()) << "its predecessor is the last now";
  EXPECT_EQ(nullptr, b->Next());
  // Delete gave the object back to the caller, so it is freed here. Freeing it while it was still
  // linked would leave b pointing at freed memory.
  delete tail;
  // Taking out the head must hand First to its successor and clear that successor's Prev, or a
  // walk backwards would run into the freed object.
  list.Delete(a);
  delete a;
  EXPECT_EQ(middle, list.First());
  EXPECT_EQ(nullptr, middle->Prev());
  // Remove takes the pointer by reference and sets it to null, so it is given a copy.
  TcxDoublyLinkedObject* removed = middle;
  list.Remove(removed);
  EXPECT_EQ(nullptr, removed);
  EXPECT_EQ(b, list.First());
  EXPECT_EQ(1, list.Count());
  // Removing the sole object has to clear the ends of the list as well, not just the links between
  // neighbours.
  TcxDoublyLinkedObject* last = b;
  list.Remove(last);
  EXPECT_EQ(nullptr, list.Last());
  EXPECT_EQ(0, list.Count());
}

// Objects that count their frees, made by the list.
class TCountedLink : public TcxDoublyLinkedObject {
public:
  // The counter is held by reference and is written in the destructor, so it must outlive every
  // link made with it. The tests declare it ahead of the lists.
  explicit TCountedLink(int& freed) : FFreed(freed) {}
  // The destructor is virtual in the base, so a free through a TcxDoublyLinkedObject pointer is
  // counted too.
  ~TCountedLink() override { ++FFreed; }

private:
  int& FFreed;
};
class TCountedLinkList : public TcxDoublyLinkedObjectList {
public:
  explicit TCountedLinkList(int& freed) : FFreed(freed) {}

protected:
  // Add gets its new objects from this hook, which is how the objects of the list come to be
  // counted ones.
  TcxDoublyLinkedObject* CreateLinkedObject() override { return new TCountedLink(FFreed); }

private:
  int& FFreed;
};

// Inserting an object that is in the list already moves it; onto itself it
// stays. The chain stays three long both ways and frees each object once.
TEST(DoublyLinkedList, InsertingAnObjectOfTheListMovesIt) {
  // Destination and Source are places in the order of creation, and Order lists those same numbers
  // as they should stand afterwards. After chooses InsertAfter over InsertBefore.
  struct TCase {
    const char* What;
    bool After;
    int Destination, Source;
    std::vector<int> Order;
  };
  // In the first case 0 leaves the chain 0, 1, 2 and goes in after 2, giving 1, 2, 0. The last two
  // cases name one object as both place and source, where unlinking it first would lose the place
  // to insert at.
  const TCase cases[] = {{"the first after the last", true, 2, 0, {1, 2, 0}},
                         {"the last before the first", false, 0, 2, {2, 0, 1}},
                         {"the first after the middle", true, 1, 0, {1, 0, 2}},
                         {"the middle after itself", true, 1, 1, {0, 1, 2}},
                         {"the middle before itself", false, 1, 1, {0, 1, 2}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    int freed = 0;
    // The list is made on the heap so that a failed case can leave it alone. A local list would be
    // destroyed at the end of the pass, broken or not.
    auto* list = new TCountedLinkList(freed);
    std::vector<TcxDoublyLinkedObject*> objects;
    for (int i = 0; i < 3; ++i) objects.push_back(list->Add());
    if (c.After) list->InsertAfter(objects[std::size_t(c.Destination)], objects[std::size_t(c.Source)]);
    else list->InsertBefore(objects[std::size_t(c.Destination)], objects[std::size_t(c.Source)]);
    // Turns a pointer into its place in the order of creation. A pointer that is not among the
    // objects gives 3, which no expected order contains, so it shows up as a mismatch.
    const auto place = [&](TcxDoublyLinkedObject* o) {
      return int(std::find(objects.begin(), objects.end(), o) - objects.begin());
    };
    // Walks that stop one past the count, so a chain that comes back shows.
    std::vector<int> backward, forward;
    // The forward walk starts at the object where the backward walk ended and not at
    // list->First(). This checks the links by themselves, and First() separately afterwards.
    TcxDoublyLinkedObject* first = nullptr;
    for (TcxDoublyLinkedObject* o = list->Last(); o && backward.size() <= objects.size(); o = o->Prev()) {
      backward.push_back(place(o));
      first = o;
    }
    const std::vector<int> reversed(c.Order.rbegin(), c.Order.rend());
    EXPECT_EQ(reversed, backward);
    if (backward != reversed) continue;  // left unfreed: freeing a broken chain frees an object twice
    for (TcxDoublyLinkedObject* o = first; o && forward.size() <= objects.size(); o = o->Next())
      forward.push_back(place(o));
    EXPECT_EQ(c.Order, forward);
    EXPECT_EQ(objects[std::size_t(c.Order.front())], list->First());
    EXPECT_EQ(3, list->Count());
    delete list;
    EXPECT_EQ(3, freed);
  }
}

// An object of one list inserted into another leaves its own list first:
// both lists walk whole both ways, and each frees its own objects once.
TEST(DoublyLinkedList, InsertingAnObjectOfAnotherListMovesItAcross) {
  struct TCase {
    const char* What;
    bool After;
    int Destination, Source;  // 0..2 in the first list, 3..5 in the second
    std::vector<int> First, Second;
    // When set, the call is made on the list that holds the source, while the destination lies in
    // the other one. The result must be the same as when the destination's list is asked.
    bool AskedOfTheSourcesList = false;
  };
  // In the third case 3 leaves 3, 4, 5 and goes in after 1 in 0, 1, 2, which gives 0, 1, 3, 2 and
  // 4, 5. The sources cover the first, middle and last object, since each leaves different ends
  // and neighbours to mend.
  const TCase cases[] = {{"the other's last after the last", true, 2, 5, {0, 1, 2, 5}, {3, 4}},
                         {"the other's last before the first", false, 0, 5, {5, 0, 1, 2}, {3, 4}},
                         {"the other's first after the middle", true, 1, 3, {0, 1, 3, 2}, {4, 5}},
                         {"the other's middle before the last", false, 2, 4, {0, 1, 4, 2}, {3, 5}},
                         {"the other's last after the middle", true, 1, 5, {0, 1, 5, 2}, {3, 4}},
                         {"the other's last after the last, asked of its list", true, 2, 5, {0, 1, 2, 5}, {3, 4}, true},
                         {"the other's first before the first, asked of its list", false, 0, 3, {3, 0, 1, 2}, {4, 5},
                          true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    int freed = 0;
    auto* first = new TCountedLinkList(freed);
    auto* second = new TCountedLinkList(freed);
    std::vector<TcxDoublyLinkedObject*> objects;
    // The first list gets places 0 to 2 and the second 3 to 5, the numbering the cases use.
    // Swapping these two loops would make every case name the wrong objects.
    for (int i = 0; i < 3; ++i) objects.push_back(first->Add());
    for (int i = 0; i < 3; ++i) objects.push_back(second->Add());
    TcxDoublyLinkedObject* destination = objects[std::size_t(c.Destination)];
    TCountedLinkList* asked = c.AskedOfTheSourcesList ? second : first;
    if (c.After) asked->InsertAfter(destination, objects[std::size_t(c.Source)]);
    else asked->InsertBefore(destination, objects[std::size_t(c.Source)]);
    const auto place = [&](TcxDoublyLinkedObject* o) {
      return int(std::find(objects.begin(), objects.end(), o) - objects.begin());
    };
    // Each list walked back from its last and forward from its first, each
    // walk stopped one past every object, so a chain that comes back shows.
    bool whole = true;
    for (auto [list, order] : {std::pair{first, c.First}, std::pair{second, c.Second}}) {
      std::vector<int> backward, forward;
      for (TcxDoublyLinkedObject* o = list->Last(); o && backward.size() <= objects.size(); o = o->Prev())
        backward.push_back(place(o));
      EXPECT_EQ(std::vector<int>(order.rbegin(), order.rend()), backward);
      for (TcxDoublyLinkedObject* o = list->First(); o && forward.size() <= objects.size(); o = o->Next())
        forward.push_back(place(o));
      EXPECT_EQ(order, forward);
      EXPECT_EQ(int(order.size()), list->Count());
      // Failures are gathered across both lists, so both are reported before the case is given up.
      whole = whole && forward == order && backward == std::vector<int>(order.rbegin(), order.rend());
    }
    if (!whole) continue;  // left unfreed: freeing a broken chain frees an object twice
    delete first;
    delete second;
    // Three objects were made by each list. The moved one is freed by the list it went to and must
    // not be freed by the one it left, so the sum stays 6.
    EXPECT_EQ(6, freed);
  }
}

// A descendant's comparer need be no order at all (here it answers at
// random): every sort still keeps each registered class once.
TEST(RegisteredClasses, AComparerThatIsNoOrderKeepsEveryClassOnce) {
  class TNoOrder : public TcxRegisteredClasses {
  protected:
    // Ignores its arguments and steps a pseudo-random sequence, so the same pair can compare
    // differently each time. The high bits modulo 3, less 1, give -1, 0 or 1. From the seed 5 the
    // first step gives 1222621274, whose upper half is 18655. That leaves 1 modulo 3, so the first
    // answer is 0.
    int CompareItems(int, int) const override {
      FSeed = FSeed * 1103515245u + 12345u;
      return int((FSeed >> 16) % 3) - 1;
    }

  private:
    // Mutable because the comparer is const, and unsigned so that the multiplication wraps in a
    // defined way. The fixed start makes each run repeat the same answers.
    mutable std::uint32_t FSeed = 5;
  };
  constexpr std::size_t kClasses = 300;
  std::vector<std::wstring> names;
  std::vector<TClassInfo> infos;
  // The names must be complete before the infos are filled, and the infos before any is
  // registered. Each info keeps a pointer into its name and the registry keeps the address of the
  // info, so a vector that grew later would leave both dangling.
  for (std::size_t i = 0; i < kClasses; ++i) names.push_back(L"TClass" + std::to_wstring(i));
  for (const std::wstring& name : names) infos.push_back({name.c_str(), nullptr});
  TNoOrder classes;
  classes.SetSorted(true);
  std::set<TClass> registered;
  for (const TClassInfo& info : infos) {
    classes.Register(&info, info.Name);  // sorted anew each time
    registered.insert(&info);
    // A set drops repeats, so the count is compared as well. Equal counts rule out a class held
    // twice, and equal sets rule out one that was lost or replaced.
    std::set<TClass> held;
    for (int i = 0; i < classes.Count(); ++i) held.insert(classes.Items(i));
    ASSERT_EQ(registered.size(), std::size_t(classes.Count()));
    ASSERT_EQ(registered, held);
  }
}

TEST_F(LookAndFeel, TimerFiresOnTheSharedWindowAndIgnoresForeignIdentifiers) {
  int ticks = 0;
  TcxTimer timer(nullptr);
  // Starts with no handler, so the checks show two conditions apart: an interval by itself starts
  // nothing, and setting the handler on the enabled timer does.
  timer.SetInterval(0);
  EXPECT_EQ(1000u, timer.Interval()) << "an interval of 0 is ignored";
  timer.SetInterval(10);
  EXPECT_FALSE(timer.TimerOn()) << "no handler, no system timer";
  timer.SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(&timer, sender);
    ++ticks;
  });
  ASSERT_TRUE(timer.TimerOn());
  // The system identifier is the address of the timer object, and the shared list holds that same
  // address. An identifier can therefore be looked up before it is used as a pointer.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(&timer), timer.EventID());
  EXPECT_GE(GetTimerList()->IndexOf(reinterpret_cast<void*>(timer.EventID())), 0);
  // WM_TIMER arrives through the message queue, so nothing ticks unless messages are pumped. Two
  // ticks show that the timer repeats.
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));

  // A WM_TIMER whose identifier is no running timer does nothing.
  TcxTimer stopped(nullptr);
  // Adds 100 instead of 1, so a wrong call to this handler could not be taken for a tick of the
  // other timer.
  stopped.SetOnTimer([&](TObject*) { ticks += 100; });
  stopped.SetEnabled(false);
  EXPECT_FALSE(stopped.TimerOn());
  timer.SetEnabled(false);
  // Stopping a system timer does not take back a WM_TIMER that is already queued. Such messages
  // are drained before the count is noted, or a late one would spoil the comparison.
  laf_test::PumpWaiting();
  int before = ticks;
  HWND window = GetTimerWindow()->Handle();
  // One identifier is the address of a timer that exists but does not run, the other no object's
  // address at all. Using the second as a pointer without a lookup would read arbitrary memory.
  SendMessageW(window, WM_TIMER, reinterpret_cast<WPARAM>(&stopped), 0);
  SendMessageW(window, WM_TIMER, 12345, 0);
  EXPECT_EQ(before, ticks);
  timer.SetEnabled(true);
  // Sending calls the window procedure directly without fetching queued messages, so exactly one
  // tick is added even though the system timer runs again.
  SendMessageW(window, WM_TIMER, timer.EventID(), 0);
  EXPECT_EQ(before + 1, ticks);
}

// A one-shot timer: its handler clears its own OnTimer (or replaces it) and
// then goes on with what it captured, which lives until the handler returns.
TEST_F(LookAndFeel, TimerHandlerThatClearsOrReplacesItsOwnEventKeepsItsCapturesWhileItRuns) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "the handler replaces its event" : "the handler clears its event");
    // The record is shared between the two passes. Without the reset, Fired from the first pass
    // would satisfy the wait in the second at once.
    testsupport::OneShotSeen() = {};
    auto timer = CreateTimerWithHandler(10, true, testsupport::OneShotHandler<TcxTimer>(replace));
    ASSERT_TRUE(PumpUntil([] { return testsupport::OneShotSeen().Fired >= 1; }));
    EXPECT_TRUE(testsupport::OneShotSeen().CapturesLived) << "the handler's captures lived until it returned";
    if (replace) {
      EXPECT_TRUE(PumpUntil([] { return testsupport::OneShotSeen().ReplacementFired >= 1; })) << "the new handler runs";
    } else {
      EXPECT_FALSE(timer->TimerOn()) << "a cleared event stops the timer";
    }
    EXPECT_EQ(1, testsupport::OneShotSeen().Fired) << "the first handler ran once";
  }
}

TEST(TimerWindow, IsGoneAfterShutDownAndNoTimerMakesItAgain) {
  // The start-up and shut-down steps are run here by hand and not by the fixture, because the
  // checks look at what is left after the shut-down.
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  auto timer = CreateTimerWithHandler(50, true, [](TObject*) {});
  ASSERT_TRUE(timer->TimerOn());
  // The handle is kept now, since GetTimerWindow returns null once the units have stopped.
  HWND window = GetTimerWindow()->Handle();
  RunShutdown(steps);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, GetTimerWindow());
  // The timer is still enabled and still has a handler, so it is switched off and on again to ask
  // for a new start.
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  EXPECT_FALSE(timer->TimerOn()) << "during unload a timer does not start";
  EXPECT_EQ(nullptr, GetTimerWindow());
  // The timer outlives its window on purpose and is freed with the window gone, before the core
  // unit is shut down.
  timer.reset();
  DxCoreUnitShutdown();
}

namespace {

struct TListener {
  std::vector<std::wstring>* Log;
  std::wstring Name;
  TcxEventHandlerCollection* Events = nullptr;
  bool RemoveSelf = false;
  // Logs the name with the number that args points to, or -1 when there is none, so a call with 7
  // on listener a gives "a:7".
  void Handle(TObject*, const void* args) {
    Log->push_back(Name + L":" + std::to_wstring(args ? *static_cast<const int*>(args) : -1));
    // Builds a new handler from the same method and object, so the collection has to match
    // handlers by value. The removal takes place while CallEvents is still going through the
    // collection.
    if (RemoveSelf) Events->Remove(EventHandlerOf<&TListener::Handle>(this));
  }
};

}  // namespace

TEST(EventHandlerCollection, CallsInOrderSkipsDuplicatesAndSurvivesAHandlerRemovingItself) {
  std::vector<std::wstring> log;
  TcxEventHandlerCollection events;
  TListener a{&log, L"a", &events}, b{&log, L"b", &events, true}, c{&log, L"c", &events};
  // Listener a is offered twice and kept once, in its first place, so four calls give three
  // handlers.
  for (TListener* l : {&a, &b, &c, &a}) events.Add(EventHandlerOf<&TListener::Handle>(l));
  EXPECT_EQ(3, events.Count());
  int args = 7;
  events.CallEvents(nullptr, &args);
  EXPECT_EQ((std::vector<std::wstring>{L"a:7", L"b:7", L"c:7"}), log) << "c still runs after b left";
  EXPECT_EQ(2, events.Count());
  log.clear();
  events.CallEvents(nullptr, &args);
  EXPECT_EQ((std::vector<std::wstring>{L"a:7", L"c:7"}), log);
  events.Remove(EventHandlerOf<&TListener::Handle>(&b));  // absent: nothing
  EXPECT_EQ(2, events.Count());
}

namespace {

class TLinkedComponent : public TcxComponent {
public:
  TVK_CLASS(TLinkedComponent, TcxComponent)
  using TcxComponent::TcxComponent;
};

}  // namespace

TEST(ObjectLinks, ALinkIsClearedWhenItsObjectIsFreedInsideAHandler) {
  auto* component = new TLinkedComponent(nullptr);
  TcxObjectLink* link = AddObjectLink(component);
  TcxObjectLink* second = AddObjectLink(component);
  // A null object gives a null link, and the count of 2 below shows that no link is registered for
  // it.
  EXPECT_EQ(nullptr, AddObjectLink(nullptr));
  EXPECT_EQ(2, ObjectLinkCount());
  // A handler that frees its own object: the caller touches it only while the link holds.
  TNotifyEvent handler = [&](TObject*) { delete component; };
  // After this call the local pointer dangles, and only the links can tell that the object has
  // gone.
  handler(component);
  EXPECT_EQ(nullptr, link->Ref);
  EXPECT_EQ(nullptr, second->Ref);
  // A cleared link still counts until its user gives it back, so both have to be removed even
  // though their Ref is null.
  RemoveObjectLink(link);
  EXPECT_EQ(1, ObjectLinkCount());
  RemoveObjectLink(second);
  EXPECT_EQ(0, ObjectLinkCount()) << "the controller goes with the last user";
  // A plain TObject, which is not a component, can be linked as well. Its link is removed before
  // the local object goes out of scope.
  TObject plain;
  TcxObjectLink* live = AddObjectLink(&plain);
  EXPECT_EQ(&plain, live->Ref);
  RemoveObjectLink(live);
}

TEST(ObjectList, FreesOwnedObjectsAndAnswersMinusOneForAnAbsentOne) {
  int freed = 0;
  struct TCounted : TObject {
    int* Freed;
    explicit TCounted(int* freed) : Freed(freed) {}
    ~TCounted() override { ++*Freed; }
  };
  TcxObjectList list;
  auto* a = new TCounted(&freed);
  list.Add(a);
  list.Add(new TCounted(&freed));
  // A local object that must not be freed by either list. Its own destructor raises the counter
  // too, but only after the last check.
  TCounted absent(&freed);
  EXPECT_EQ(-1, list.FreeAndRemove(&absent));
  EXPECT_EQ(0, freed);
  // The answer is the index that the freed object had, here 0. The second object stays in the list
  // until Clear frees it.
  EXPECT_EQ(0, list.FreeAndRemove(a));
  EXPECT_EQ(1, freed);
  list.Clear();
  EXPECT_EQ(2, freed);
  // Made with false, the list does not own its objects, so Clear forgets them and the counter
  // stays at 2.
  TcxObjectList borrowed(false);
  borrowed.Add(&absent);
  borrowed.Clear();
  EXPECT_EQ(2, freed);
}

TEST(FreeNotificator, HearsOfASenderThatGoes) {
  TcxFreeNotificator notificator(nullptr);
  std::vector<TComponent*> gone;
  notificator.OnFreeNotification = [&](TComponent* c) { gone.push_back(c); };
  auto* first = new TComponent(nullptr);
  auto* second = new TComponent(nullptr);
  notificator.AddSender(first);
  notificator.AddSender(second);
  // Takes the second sender out again, so its deletion below goes unheard. Adding null is accepted
  // and leads to no notification.
  notificator.RemoveSender(second);
  notificator.AddSender(nullptr);
  delete first;
  delete second;
  // The first component is already freed here. Just the pointer values are compared, and nothing
  // is read through them.
  EXPECT_EQ((std::vector<TComponent*>{first}), gone);
}

namespace {

class TSized : public TcxOwnedPersistent {
public:
  TVK_CLASS(TSized, TcxOwnedPersistent)
  using TcxOwnedPersistent::TcxOwnedPersistent;
  int Size = 0;

protected:
  // The cast is unchecked and relies on Assign to turn away a source of another class first, as
  // the expected exception below shows.
  void DoAssign(const TPersistent& Source) override { Size = static_cast<const TSized&>(Source).Size; }
};

}  // namespace

TEST(OwnedPersistent, AssignsFromItsOwnClassAndKnowsItsOwner) {
  TComponent owner(nullptr);
  TSized a(&owner), b(nullptr);
  b.Size = 4;
  a.Assign(b);
  EXPECT_EQ(4, a.Size);
  EXPECT_EQ(&owner, GetPersistentOwner(&a));
  EXPECT_EQ(nullptr, GetPersistentOwner(nullptr));
  TcxInterfacedPersistent other(&owner);
  EXPECT_EQ(&owner, GetPersistentOwner(&other));
  EXPECT_THROW(a.Assign(other), Exception);
  IUnknown* unknown = nullptr;
  // IUnknown is answered, while an interface that the object does not support gives E_NOINTERFACE.
  EXPECT_EQ(S_OK, other.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(E_NOINTERFACE, other.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&unknown)));
}

namespace {

// A style controller, the library's scalable component, with its rescaling open.
class TScaledController : public TcxStyleController {
public:
  using TcxStyleController::DoChangeScale;
  // Sets the font height through the style, as that is the value by which the tests see whether
  // and how far a rescaling went.
  explicit TScaledController(int AFontHeight) : TcxStyleController(nullptr) {
    TFont font;
    font.SetHeight(AFontHeight);
    Style()->SetFont(&font);
  }
  int FontHeight() { return Style()->Font()->Height(); }
};

// Writes any integer as "PixelsPerInch".
class TResolutionSource : public TPersistent {
public:
  explicit TResolutionSource(int32_t AValue) : FValue(AValue) {}
  void DefineProperties(TFiler& AFiler) override {
    // The value goes out under the name that a scalable component reads, without any check, so a
    // stream can carry resolutions that SetPixelsPerInch would not keep. The reading callback is
    // empty because these objects are only written.
    AFiler.DefineProperty(
        L"PixelsPerInch", [](TReader&) {}, [this](TWriter& AWriter) { AWriter.WriteInteger(FValue); }, true);
  }

private:
  int32_t FValue;
};

}  // namespace

// Stored at its own resolution, it is read back at it and scaled to the
// screen's when loaded.
TEST_F(LookAndFeel, AScalableComponentStoresItsPixelsPerInchAndScalesFromItWhenLoaded) {
  TScaledController written(-11);
  // 48 is chosen to differ from usual screen resolutions, so the scaling shows. On a screen of 96
  // the height becomes MulDiv(-11, 96, 48) = -22.
  written.SetPixelsPerInch(48);
  TMemoryStream stream;
  WriteProperties(written, stream);
  TScaledController read(-11);
  // Writing left the position at the end of the stream, so it is put back to the start before
  // reading.
  stream.SetPosition(0);
  ReadProperties(read, stream);
  EXPECT_EQ(48, read.PixelsPerInch());
  // Reading alone just takes over the stored 48. The step to the screen's resolution is made here,
  // once the properties are in.
  read.Loaded();
  const int screen = Screen().PixelsPerInch();
  EXPECT_EQ(MulDiv(-11, screen, 48), read.FontHeight());
  EXPECT_EQ(screen, read.PixelsPerInch());
}

// A resolution of none or below is refused when read, held at 1 when set, and
// a rescaling by one scales nothing.
TEST_F(LookAndFeel, AResolutionBelowOneIsRefusedOrHeldAndScalesNothing) {
  // Zero, an ordinary negative value, and the smallest integer, whose negation does not fit in 32
  // bits.
  for (int32_t pixelsPerInch : {0, -96, INT32_MIN}) {
    TScaledController controller(-11);
    const int before = controller.PixelsPerInch();
    TMemoryStream stream;
    TResolutionSource source(pixelsPerInch);
    WriteProperties(source, stream);
    stream.SetPosition(0);
    EXPECT_THROW(ReadProperties(controller, stream), EReadError) << pixelsPerInch;
    EXPECT_EQ(before, controller.PixelsPerInch());
    controller.SetPixelsPerInch(pixelsPerInch);
    EXPECT_EQ(1, controller.PixelsPerInch());
    // The bad value is given once as the multiplier and once as the divisor. With 0 the second
    // would be a division by zero, and in each case the height must stay at -11.
    for (const auto& [m, d] : {std::pair{96, pixelsPerInch}, std::pair{pixelsPerInch, 96}}) {
      controller.DoChangeScale(m, d);
      EXPECT_EQ(-11, controller.FontHeight()) << m << "/" << d;
    }
  }
}

TEST(FreeFunctions, RangeCentreSignDescriptionsAndCharacterSizes) {
  struct {
    // The centre is half the sum rounded down, also below zero: -3 and 0 give -2, where integer
    // division in C++ would give -1. Likewise 5 and 6 give 5, and -5 and -6 give -6.
    int A, B, Center;
  } const centres[] = {{-3, 0, -2}, {3, 0, 1}, {0, 0, 0}, {-1, 0, -1}, {-4, 0, -2}, {5, 6, 5}, {-5, -6, -6}};
  for (const auto& c : centres) EXPECT_EQ(c.Center, GetRangeCenter(c.A, c.B)) << c.A << "," << c.B;
  // Zero counts as positive, so the result is 1 or -1 and not 0 here.
  EXPECT_EQ(1, SignOf(0.0));
  EXPECT_EQ(1, SignOf(2.5));
  EXPECT_EQ(-1, SignOf(-0.1));
  // The split is at the first bar, and later bars stay in the hint. An empty part before the bar
  // gives an empty description and not the whole text.
  EXPECT_EQ(L"a", ExtractDescription(L"a|b|c"));
  EXPECT_EQ(L"b|c", ExtractHint(L"a|b|c"));
  EXPECT_EQ(L"", ExtractDescription(L"|tip"));
  // Character positions count from 1, so 2 is the second character of "ab". Position 3 lies past
  // the end and has size 0, and position 0 has no pointer.
  std::string text = "ab";
  EXPECT_EQ(text.c_str() + 1, GetCharPtrAt(text, 2));
  EXPECT_EQ(1, GetCharSizeAt(text, 1));
  EXPECT_EQ(0, GetCharSizeAt(text, 3));
  EXPECT_EQ(nullptr, GetCharPtrAt(text, 0));
  SIZE size = MakeSize(3, 4);
  EXPECT_EQ(3, size.cx);
  EXPECT_EQ(4, size.cy);
  int calls = 0;
  // The null sender is passed on to the handler. An empty handler is skipped, so the two calls add
  // up to 1.
  CallNotifyEventIfAssigned([&](TObject*) { ++calls; }, nullptr);
  CallNotifyEventIfAssigned(nullptr, nullptr);
  EXPECT_EQ(1, calls);
}
