#pragma once
// Served objects that hold other served objects counted, and the refusal of a
// link that would close a ring of them.
#include "ComRef.h"

#include <windows.h>

#include <vector>

namespace tvk {

// A served object of this module that holds counted references to other
// served objects, known as such from a dispatch pointer. Objects that hold
// each other in a ring would keep each other alive for good once the host
// lets them go, so a link that would close a ring is refused.
class TReferenceHolder {
public:
  // The holder behind Object when it is one of this module's; null otherwise.
  static TReferenceHolder* FromDispatch(IDispatch* object);
  // Raises, changing nothing, when this object, once holding Target, would be
  // reached again by following the held references from Target.
  void RefuseRingThrough(IDispatch* target) const;

protected:
  ~TReferenceHolder() = default;
  // QueryInterface's part: answers this holder (counted on Self) for the
  // holders' own interface identifier.
  bool AnswerHolder(REFIID iid, void** out, IDispatch& self);
  // Appends every object this one holds counted.
  virtual void AppendHeld(std::vector<ComRef<IDispatch>>& held) const = 0;
  // What a destructor hands to LetGo: every object this one holds, or as many
  // as could be listed (the rest go as their members are cleared).
  std::vector<ComRef<IDispatch>> TakeHeld() const noexcept;
  // Lets go of Held, the references of an object being destroyed. What frees
  // in turn lets go through here as well, and the outermost call releases one
  // after another, so that freeing a long chain costs no stack per level.
  static void LetGo(std::vector<ComRef<IDispatch>> held) noexcept;
};

}  // namespace tvk
