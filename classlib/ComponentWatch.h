#pragma once
// Components a walk over a tree of components or controls holds on to between
// the steps it runs (the links it has yet to free or to reach): one freed
// meanwhile, by what a step ran (a program's destructor, notification or
// handler), leaves the set, so the walk learns of it and touches nothing freed.
#include <unordered_set>
#include <vector>

namespace tvk {

class TComponent;

class TComponentWatchSet {
public:
  TComponentWatchSet();
  ~TComponentWatchSet();
  TComponentWatchSet(const TComponentWatchSet&) = delete;
  TComponentWatchSet& operator=(const TComponentWatchSet&) = delete;

  void Add(const TComponent* component) { FHeld.insert(component); }
  void Remove(const TComponent* component) { FHeld.erase(component); }
  bool Holds(const TComponent* component) const { return FHeld.count(component) != 0; }
  // Whether one it held was freed since the last Clear.
  bool LostAny() const { return FLost; }
  void Clear() {
    FHeld.clear();
    FLost = false;
  }
  // From every component's destructor: it leaves every set that holds it.
  static void Forget(const TComponent* freed) noexcept;

private:
  std::unordered_set<const TComponent*> FHeld;
  bool FLost = false;
  TComponentWatchSet* FOuter;
};

// What a freeing hands on: the components that one freed inside another
// freeing owned or held, freed one after another by the outermost freeing
// (the last handed on first, so a tree goes in the order its destructors
// would free it), not from inside the destructor that handed them on: the
// depth of a tree costs no stack. The first made on a thread is the
// outermost; the others hand on to it.
class TFreeingWalk {
public:
  TFreeingWalk();
  ~TFreeingWalk();
  TFreeingWalk(const TFreeingWalk&) = delete;
  TFreeingWalk& operator=(const TFreeingWalk&) = delete;

  bool Outermost() const { return !FOuter; }
  // Hands Items (already let go by From, the last to be freed first) to the
  // outermost walk; those From handed on just before go after these.
  void HandOn(const TComponent* from, const std::vector<TComponent*>& items);
  // The outermost frees what was handed on, and what that hands on in turn.
  void Run();

private:
  TFreeingWalk* FOuter;
  std::vector<TComponent*> FPending;
  TComponentWatchSet FHeld;
  const TComponent* FLastFrom = nullptr;
  std::size_t FLastStart = 0;
};

}  // namespace tvk
