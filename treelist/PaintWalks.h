#pragma once
// Paints and measures of the tree list and the inspector take nodes, columns,
// bands and rows, raise the program's events and go on with what they took;
// a handler may free any of it. The control counts what its freeing
// operations free, and a walk under way whose event's handler freed something
// ends there, touching nothing it took: silently (an EAbort, which the window
// procedure keeps), and a paint so ended has the control painted whole once
// more, but not after a paint that ended too, so a handler that frees on
// every paint cannot keep the control painting.
#include <cstdint>
#include <utility>
#include <vector>

#include "Exception.h"

namespace tvk {

// The end of a walk whose event's handler freed what it took.
class EdxWalkEnded : public EAbort {};

class TdxPaintWalks {
public:
  // Told by every operation that frees what a walk may hold (or, for an
  // editor being loaded, hides it).
  void Freed() { ++FFreed; }

  // A paint or a measure under way while it lives.
  class TWalk {
  public:
    explicit TWalk(TdxPaintWalks& walks) : FWalks(walks) { ++FWalks.FDepth; }
    ~TWalk() { --FWalks.FDepth; }
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

  private:
    TdxPaintWalks& FWalks;
  };

  // A node, column, band or row going, whose notices run inside it: no walk
  // they start is ended there, as the end would leave the destructor.
  class TFreeing {
  public:
    explicit TFreeing(TdxPaintWalks& walks) : FWalks(walks) { ++FWalks.FFreeing; }
    ~TFreeing() { --FWalks.FFreeing; }
    TFreeing(const TFreeing&) = delete;
    TFreeing& operator=(const TFreeing&) = delete;

  private:
    TdxPaintWalks& FWalks;
  };

  // Raises a program's event: inside a walk, one whose handler freed ends the walk.
  template <class F>
  void Raise(F&& raise) {
    if (FDepth == 0 || FFreeing != 0) {
      std::forward<F>(raise)();
      return;
    }
    const std::uint64_t before = FFreed;
    std::forward<F>(raise)();
    if (FFreed != before) throw EdxWalkEnded();
  }

  // Runs Work as a walk that keeps its own end; answers false when a handler ended it.
  template <class F>
  bool Run(F&& work) {
    try {
      TWalk walk(*this);
      std::forward<F>(work)();
      return true;
    } catch (const EdxWalkEnded&) {
      ++FEnded;
      return false;
    }
  }

  // Runs Work as a walk that keeps its own end only when no other walk is
  // under way (answers false then); inside another it hands the end on.
  template <class F>
  bool RunOutermost(F&& work) {
    if (FDepth == 0) return Run(std::forward<F>(work));
    const TWalk walk(*this);
    std::forward<F>(work)();
    return true;
  }

  // Runs a window's paint; answers whether to ask for one more, whole paint:
  // this one ended, the one before did not.
  template <class F>
  bool Paint(F&& paint) {
    const bool ended = !Run(std::forward<F>(paint));
    const bool again = ended && !FLastPaintEnded;
    FLastPaintEnded = ended;
    return again;
  }

  // The walks a handler ended that Run kept (the paints among them).
  std::int64_t Ended() const { return FEnded; }

private:
  std::uint64_t FFreed = 0;
  std::int64_t FEnded = 0;
  int FDepth = 0;
  int FFreeing = 0;
  bool FLastPaintEnded = false;
};

// Raises an event of an object of a control (Walks null: the object has none).
template <class F>
void RaiseInWalks(TdxPaintWalks* walks, F&& raise) {
  if (walks)
    walks->Raise(std::forward<F>(raise));
  else
    std::forward<F>(raise)();
}

// A node a step goes on with after the program's handlers ran: Freed is set
// when that node's freeing begins meanwhile, AnyFreed when any node's does;
// with a FreedLog, every node whose freeing begins is added to it.
// Watches nest on their control (Head), innermost first.
template <class TNode>
struct TNodeFreeWatchOf {
  TNodeFreeWatchOf*& Head;
  const TNode* Node;
  bool Freed = false;
  bool AnyFreed = false;
  std::vector<const TNode*>* FreedLog = nullptr;
  TNodeFreeWatchOf* Outer;
  TNodeFreeWatchOf(TNodeFreeWatchOf*& head, const TNode* node) : Head(head), Node(node), Outer(std::exchange(head, this)) {}
  ~TNodeFreeWatchOf() { Head = Outer; }
  TNodeFreeWatchOf(const TNodeFreeWatchOf&) = delete;
  TNodeFreeWatchOf& operator=(const TNodeFreeWatchOf&) = delete;
  // Told as Node's freeing begins: every watch of the control hears of it.
  static void Freeing(TNodeFreeWatchOf* head, const TNode* node) {
    for (; head; head = head->Outer) {
      head->AnyFreed = true;
      if (head->Node == node) head->Freed = true;
      if (head->FreedLog) head->FreedLog->push_back(node);
    }
  }
};

}  // namespace tvk
