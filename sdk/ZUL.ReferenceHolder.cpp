#include "ZUL.ReferenceHolder.h"

#include "Exception.h"

#include <unordered_set>
#include <utility>

namespace tvk {

namespace {

// Answers the holder part of this module's objects that hold others counted.
// {3F1C8A52-7D04-4B6E-9E2A-51C0D8B7E413}
const IID IID_TovikReferenceHolder = {0x3F1C8A52, 0x7D04, 0x4B6E, {0x9E, 0x2A, 0x51, 0xC0, 0xD8, 0xB7, 0xE4, 0x13}};

// The references the outermost LetGo is releasing, on this thread.
thread_local std::vector<ComRef<IDispatch>>* tLettingGo = nullptr;

}  // namespace

TReferenceHolder* TReferenceHolder::FromDispatch(IDispatch* object) {
  if (!object) return nullptr;
  void* found = nullptr;
  if (FAILED(object->QueryInterface(IID_TovikReferenceHolder, &found)) || !found) return nullptr;
  object->Release();  // the caller's reference keeps it alive
  return static_cast<TReferenceHolder*>(found);
}

bool TReferenceHolder::AnswerHolder(REFIID iid, void** out, IDispatch& self) {
  if (!out || !IsEqualIID(iid, IID_TovikReferenceHolder)) return false;
  *out = this;
  self.AddRef();
  return true;
}

void TReferenceHolder::RefuseRingThrough(IDispatch* target) const {
  // A walk over every holder Target reaches, each looked into once: a ring
  // already there ends it, and a long chain costs no stack. What is waiting
  // is held counted, so that a foreign object's QueryInterface letting go of
  // something on the way frees nothing the walk still holds.
  std::vector<ComRef<IDispatch>> waiting;
  if (target) waiting.emplace_back(target);
  std::unordered_set<const TReferenceHolder*> seen;
  while (!waiting.empty()) {
    const ComRef<IDispatch> next = std::move(waiting.back());
    waiting.pop_back();
    const TReferenceHolder* holder = FromDispatch(next.Get());
    if (holder == this) throw Exception(L"The link was refused: the object it names holds this one");
    if (holder && seen.insert(holder).second) holder->AppendHeld(waiting);
  }
}

std::vector<ComRef<IDispatch>> TReferenceHolder::TakeHeld() const noexcept {
  std::vector<ComRef<IDispatch>> held;
  try {
    AppendHeld(held);
  } catch (...) {
  }
  return held;
}

void TReferenceHolder::LetGo(std::vector<ComRef<IDispatch>> held) noexcept {
  if (tLettingGo) {
    for (ComRef<IDispatch>& reference : held) {
      try {
        tLettingGo->push_back(std::move(reference));
      } catch (...) {
        reference.Reset();  // no room to queue it: released here
      }
    }
    return;
  }
  tLettingGo = &held;
  while (!held.empty()) {
    ComRef<IDispatch> next = std::move(held.back());
    held.pop_back();
    next.Reset();
  }
  tLettingGo = nullptr;
}

}  // namespace tvk
