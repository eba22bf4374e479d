/*
 * Drives the render lock with counting hooks, first nested on one thread, then contended between
 * two. The hooks are global while the counts live on the test's stack, so the hooks are cleared
 * before the test returns.
 */
#include "engine/foundation/system/render_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace XK {
namespace {

struct HookCounts {
  std::atomic<int> acquired{0};
  std::atomic<int> releasing{0};
  std::atomic<uint64_t> lastThread{0};
};

TEST(RenderLock, NestsOnTheOwnerAndCallsTheHooksOnlyAtTheOutermostHold) {
  HookCounts counts;
  RenderLockHooks hooks;
  hooks.acquired = [](void* u) {
    auto* c = static_cast<HookCounts*>(u);
    c->acquired++;
    c->lastThread = xk_Thread_CurrentId();
  };
  hooks.releasing = [](void* u) { static_cast<HookCounts*>(u)->releasing++; };
  hooks.user = &counts;
  xk_RenderLock_SetHooks(&hooks);

  EXPECT_EQ(xk_RenderLock_Owner(), 0u);
  uint64_t self = xk_RenderLock_Enter();
  xk_RenderLock_Enter();
  EXPECT_EQ(xk_RenderLock_Owner(), self);
  EXPECT_EQ(xk_RenderLock_Depth(), 2);
  EXPECT_TRUE(xk_RenderLock_IsHeld());
  // Two enters but one call: the nested enter skips the hook.
  EXPECT_EQ(counts.acquired, 1);
  xk_RenderLock_Leave();
  EXPECT_EQ(counts.releasing, 0);
  xk_RenderLock_Leave();
  EXPECT_EQ(counts.releasing, 1);
  EXPECT_EQ(xk_RenderLock_Owner(), 0u);
  xk_RenderLock_Leave();  // nothing held: no effect
  EXPECT_EQ(xk_RenderLock_Depth(), 0);

  // Another thread waits for the holder, then gets the hooks on its own thread.
  std::atomic<bool> entered{false};
  xk_RenderLock_Enter();
  std::thread other([&] {
    RenderLockScope scope;
    entered = true;
    // The acquired hook ran inside the scope's constructor, so the id it stored must already be
    // this thread's.
    EXPECT_EQ(counts.lastThread, xk_Thread_CurrentId());
  });
  // Gives the other thread time to reach the lock. The check below holds even if that thread
  // starts late, since the lock is still held here.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  xk_RenderLock_Leave();
  other.join();
  EXPECT_TRUE(entered);
  // Three outermost holds: the nested pair, this thread's second hold and the other thread's
  // scope.
  EXPECT_EQ(counts.acquired, 3);
  EXPECT_EQ(counts.releasing, 3);
  xk_RenderLock_SetHooks(nullptr);
}

} // namespace
} // namespace XK
