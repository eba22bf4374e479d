#include "engine/foundation/system/thread.h"

#include <future>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace XK {

int xk_Thread_PriorityStep(int16_t priority) {
  return priority / 2184;
}

int xk_Thread_Start(void* param, void (*routine)(void*), size_t, std::thread* out, int16_t priority) {
  int step = xk_Thread_PriorityStep(priority);
  // Steps -15..15 become nice values 19..-19 (0 stays normal).
  int nice = -step * 19 / 15;
  std::promise<bool> applied;
  std::future<bool> appliedResult = applied.get_future();
  std::thread thread;
  try {
    // The promise moves into the thread: the caller may return (and end its frame) as soon as
    // the answer is ready, while the thread is still inside set_value.
    thread = std::thread([param, routine, nice, applied = std::move(applied)]() mutable {
      bool ok = nice == 0 || ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice) == 0;
      applied.set_value(ok);
      routine(param);
    });
  } catch (const std::system_error&) {
    return ERR_UNKNOWN;
  }
  bool ok = appliedResult.get();
  if (out) {
    *out = std::move(thread);
  } else {
    thread.detach();
  }
  return ok ? 0 : ERR_UNKNOWN;
}

int xk_Thread_StartWorker(int idealProcessor, void (*routine)(void*), std::thread* out) {
  // Linux has no ideal-processor hint, and pinning would fight the other programs of the
  // machine: the scheduler places the worker. The processor is kept for the caller's records.
  (void)idealProcessor;
  return xk_Thread_Start(nullptr, routine, 0, out, 0);
}

} // namespace XK
