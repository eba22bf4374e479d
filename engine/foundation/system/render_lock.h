#pragma once
// The render lock: one recursive lock around every use of the GPU device, on every thread.
//
// The owning thread may enter again; the depth counts its holds. The GPU layer installs
// hooks that run when a thread takes the lock from nobody (make the context current on
// it) and just before that thread lets it go (release the context), so device calls are
// legal exactly while the lock is held. Lock order: a holder may take the memory
// manager's and the task scheduler's locks; neither of those takes this one.
// Any thread may call these.

#include <cstdint>

namespace XK {

// Takes the lock (waiting for another holder) and returns the calling thread's id.
uint64_t xk_RenderLock_Enter();
// Drops one hold of the calling thread; nothing when the depth is already 0.
void xk_RenderLock_Leave();
// The thread id of the holder, 0 when nobody holds it.
uint64_t xk_RenderLock_Owner();
// Whether the calling thread holds the lock.
bool xk_RenderLock_IsHeld();
// Nested holds of the current holder, 0 when free.
int xk_RenderLock_Depth();
// Microseconds the calling thread has spent waiting for another holder, since it started.
uint64_t xk_RenderLock_WaitedMicroseconds();

struct RenderLockHooks {
  void (*acquired)(void* user) = nullptr;  // after the outermost enter, on the entering thread
  void (*releasing)(void* user) = nullptr; // before the outermost leave, on the leaving thread
  void* user = nullptr;
};
// Installs the hooks; call it while no thread holds the lock. Null clears them.
void xk_RenderLock_SetHooks(const RenderLockHooks* hooks);

// The id the render lock uses for the calling thread (never 0).
uint64_t xk_Thread_CurrentId();

// Holds the render lock for a scope.
class RenderLockScope {
public:
  RenderLockScope() { xk_RenderLock_Enter(); }
  ~RenderLockScope() { xk_RenderLock_Leave(); }
  RenderLockScope(const RenderLockScope&) = delete;
  RenderLockScope& operator=(const RenderLockScope&) = delete;
};

} // namespace XK
