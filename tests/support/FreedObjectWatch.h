#pragma once
// Makes a touch of a freed object visible. A TGuarded<T> lives on pages of
// its own; deleting it locks those pages (they are never handed out again),
// so any later read or write of the object faults. While a TFreedObjectWatch
// is in scope the fault is counted and the pages are opened again, so the
// program goes on as it would have with the stale object; the test then
// checks that nothing touched it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <utility>

namespace testsupport {

class TFreedObjectWatch {
public:
  TFreedObjectWatch() : FHandler(AddVectoredExceptionHandler(1, &OnFault)) { Current() = this; }
  ~TFreedObjectWatch() {
    RemoveVectoredExceptionHandler(FHandler);
    Current() = nullptr;
    for (const auto& [base, size] : FFreed) VirtualFree(base, 0, MEM_RELEASE);
  }
  TFreedObjectWatch(const TFreedObjectWatch&) = delete;
  TFreedObjectWatch& operator=(const TFreedObjectWatch&) = delete;

  // How many times a freed object was touched.
  int Touches() const { return FTouches; }

  static void* Allocate(std::size_t size) {
    TFreedObjectWatch* watch = Current();
    if (!watch) throw std::bad_alloc();
    void* base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base) throw std::bad_alloc();
    watch->FLive[base] = size;
    return base;
  }
  static void Release(void* base) {
    TFreedObjectWatch* watch = Current();
    if (!watch) return;  // the watch ended first: its pages went with it
    auto live = watch->FLive.find(base);
    if (live == watch->FLive.end()) return;
    DWORD old = 0;
    VirtualProtect(base, live->second, PAGE_NOACCESS, &old);
    watch->FFreed.insert(*live);
    watch->FLive.erase(live);
  }

private:
  static TFreedObjectWatch*& Current() {
    static TFreedObjectWatch* current = nullptr;
    return current;
  }
  static LONG CALLBACK OnFault(EXCEPTION_POINTERS* info) {
    TFreedObjectWatch* watch = Current();
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (!watch || record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
      return EXCEPTION_CONTINUE_SEARCH;
    const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
    for (auto& [base, size] : watch->FFreed) {
      const auto start = reinterpret_cast<std::uintptr_t>(base);
      if (address < start || address >= start + size) continue;
      ++watch->FTouches;
      DWORD old = 0;
      VirtualProtect(base, size, PAGE_READWRITE, &old);
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  PVOID FHandler;
  std::map<void*, std::size_t> FLive, FFreed;
  int FTouches = 0;
};

// T made on guarded pages (only while a TFreedObjectWatch is in scope). A
// class that refuses a delete (FreeingRefused) keeps that refusal here.
template <class T>
class TGuarded : public T {
public:
  using T::T;
  static void* operator new(std::size_t size) { return TFreedObjectWatch::Allocate(size); }
  static void operator delete(TGuarded* object, std::destroying_delete_t) {
    if constexpr (requires { object->FreeingRefused(); })
      if (object->FreeingRefused()) return;
    object->~TGuarded();
    TFreedObjectWatch::Release(object);
  }
  static void operator delete(void* base) { TFreedObjectWatch::Release(base); }  // a constructor that raised
};

}  // namespace testsupport
