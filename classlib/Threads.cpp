/*
 * Carries a call from another thread to the main thread and its outcome back. Synchronize queues a
 * pointer to a record on its own stack, wakes the main thread and sleeps until the record is Done.
 * CheckSynchronize takes the records off one by one and runs them, while RefuseSynchronizedCalls
 * finishes them with an error instead. The queue, the wake handler, the refusal flag and each Done
 * are touched under gLock only.
 */
#include "Threads.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace tvk {

namespace {

// Static initialisation runs on the thread that loads the library.
const DWORD gMainThreadId = GetCurrentThreadId();

struct TSyncCall {
  TThreadMethod Method;
  std::exception_ptr Error;
  bool Done = false;
};

// The one place where threads meet: guarded by one lock.
std::mutex gLock;
std::condition_variable gDone;
std::deque<TSyncCall*> gQueue;
TNotifyEvent gWakeMainThread;
bool gRefused = false;

std::exception_ptr RefusedCallError() {
  return std::make_exception_ptr(EThread(L"The main thread runs no more synchronised calls"));
}

}  // namespace

DWORD MainThreadId() { return gMainThreadId; }

void Synchronize(const TThreadMethod& method) {
  if (GetCurrentThreadId() == gMainThreadId) {
    method();
    return;
  }
  TSyncCall call{method, nullptr, false};
  TNotifyEvent wake;
  {
    std::lock_guard lock(gLock);
    if (gRefused) std::rethrow_exception(RefusedCallError());
    gQueue.push_back(&call);
    // Copied under the lock but called after its release, so that the handler may itself call
    // PendingSynchronizedCalls without deadlock.
    wake = gWakeMainThread;
  }
  if (wake) wake(nullptr);
  std::unique_lock lock(gLock);
  // notify_all wakes every waiting caller, so each checks its own Done; the check also covers a
  // call finished before the wait began.
  gDone.wait(lock, [&] { return call.Done; });
  if (call.Error) std::rethrow_exception(call.Error);
}

bool CheckSynchronize() {
  if (GetCurrentThreadId() != gMainThreadId) return false;
  bool ran = false;
  for (;;) {
    TSyncCall* call = nullptr;
    {
      std::lock_guard lock(gLock);
      if (gQueue.empty()) break;
      call = gQueue.front();
      gQueue.pop_front();
    }
    try {
      CallHandler(call->Method);
    } catch (...) {
      call->Error = std::current_exception();
    }
    {
      std::lock_guard lock(gLock);
      // Error must be stored before this. Once the lock is released the caller may return and its
      // record is gone, so call is not touched again.
      call->Done = true;
    }
    gDone.notify_all();
    ran = true;
  }
  return ran;
}

int PendingSynchronizedCalls() {
  std::lock_guard lock(gLock);
  return int(gQueue.size());
}

void RefuseSynchronizedCalls() {
  if (GetCurrentThreadId() != gMainThreadId) return;
  const std::exception_ptr error = RefusedCallError();
  {
    std::lock_guard lock(gLock);
    gRefused = true;
    for (TSyncCall* call : gQueue) {
      call->Error = error;
      call->Done = true;
    }
    gQueue.clear();
  }
  gDone.notify_all();
}

void AcceptSynchronizedCalls() {
  if (GetCurrentThreadId() != gMainThreadId) return;
  std::lock_guard lock(gLock);
  gRefused = false;
}

TNotifyEvent WakeMainThread() {
  std::lock_guard lock(gLock);
  return gWakeMainThread;
}

void SetWakeMainThread(TNotifyEvent handler) {
  std::lock_guard lock(gLock);
  gWakeMainThread = std::move(handler);
}

}  // namespace tvk
