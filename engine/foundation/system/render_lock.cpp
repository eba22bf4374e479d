/*
 * Makes a plain mutex recursive with an owner id and a depth. Entering again on the owning thread
 * only raises the depth; otherwise the thread takes the mutex, records itself and runs the
 * acquired hook. The last leave runs the releasing hook while the mutex is still held, then gives
 * up ownership.
 */
#include "engine/foundation/system/render_lock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace XK {
namespace {

std::mutex g_mutex;                  // the lock itself; recursion is counted in g_depth
std::atomic<uint64_t> g_owner{0};
std::atomic<int> g_depth{0};         // written only by the holder
RenderLockHooks g_hooks;
thread_local uint64_t t_waitedUs = 0;  // only a contended enter reads the clock

} // namespace

uint64_t xk_Thread_CurrentId() {
  // Counting from 1 leaves 0 free to mean no owner.
  static std::atomic<uint64_t> next{1};
  thread_local uint64_t id = next.fetch_add(1);
  return id;
}

uint64_t xk_RenderLock_Enter() {
  uint64_t self = xk_Thread_CurrentId();
  // Only this thread stores its own id, so the comparison is reliable without the mutex.
  if (g_owner.load(std::memory_order_acquire) == self) {
    ++g_depth;
    return self;
  }
  if (!g_mutex.try_lock()) {
    const auto start = std::chrono::steady_clock::now();
    g_mutex.lock();
    t_waitedUs += uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  }
  g_owner.store(self, std::memory_order_release);
  g_depth = 1;
  if (g_hooks.acquired) {
    g_hooks.acquired(g_hooks.user);
  }
  return self;
}

void xk_RenderLock_Leave() {
  uint64_t self = xk_Thread_CurrentId();
  if (g_owner.load(std::memory_order_acquire) != self || g_depth == 0) {
    return;
  }
  if (--g_depth > 0) {
    return;
  }
  if (g_hooks.releasing) {
    g_hooks.releasing(g_hooks.user);
  }
  // Must come before the unlock; afterwards it could wipe out the id of the next holder.
  g_owner.store(0, std::memory_order_release);
  g_mutex.unlock();
}

uint64_t xk_RenderLock_Owner() {
  return g_owner.load(std::memory_order_acquire);
}

bool xk_RenderLock_IsHeld() {
  return g_owner.load(std::memory_order_acquire) == xk_Thread_CurrentId();
}

int xk_RenderLock_Depth() {
  return g_owner.load(std::memory_order_acquire) != 0 ? g_depth.load() : 0;
}

uint64_t xk_RenderLock_WaitedMicroseconds() {
  return t_waitedUs;
}

void xk_RenderLock_SetHooks(const RenderLockHooks* hooks) {
  g_hooks = hooks ? *hooks : RenderLockHooks{};
}

} // namespace XK
