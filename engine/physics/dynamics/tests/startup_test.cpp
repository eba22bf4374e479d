#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/objects/mechanics.h"

namespace XK {
namespace {

int PoolsInUse() {
  int used = 0;
  for (int pool = 1; pool <= 256; ++pool) used += xk_Pool_ItemSize(pool) != 0;
  return used;
}

// Fills the pool table up to `free` slots left; the pools made are destroyed with the filler.
struct PoolTableFiller {
  std::vector<int> pools;
  explicit PoolTableFiller(int free) {
    while (int pool = xk_Pool_Create(8, 1, 1)) pools.push_back(pool);
    for (int i = 0; i < free && !pools.empty(); ++i) {
      xk_Pool_Destroy(pools.back());
      pools.pop_back();
    }
  }
  ~PoolTableFiller() {
    for (int pool : pools) xk_Pool_Destroy(pool);
  }
};

TEST(DynStartup, RunningOutAtAnyStepStopsThereAndLeavesNothingBehind) {
  xk_Mem_EnsureInit();
  // A first start-up makes the allocator's size classes, which stay.
  ASSERT_EQ(xk_Dynamics_Initialise(), 0);
  EXPECT_EQ(xk_Dynamics_Shutdown(), 0);
  const int before = PoolsInUse();
  ASSERT_EQ(xk_Dynamics_Initialise(), 0);
  const int needed = PoolsInUse() - before;
  ASSERT_GT(needed, 3);
  xk_Dynamics_Shutdown();
  ASSERT_EQ(PoolsInUse(), before);

  // With fewer pools free than it needs, the start-up fails at a later step the more are free.
  for (int free = 0; free <= needed; ++free) {
    const PoolTableFiller filler(free);
    const int pools = PoolsInUse();
    const uint64_t heap = xk_Mem_HeapStats().bytesNow;
    const int code = xk_Dynamics_Initialise();
    if (free < needed) {
      EXPECT_EQ(code, ERR_OUT_OF_MEMORY) << free;
      EXPECT_FALSE(xk_Dynamics_IsStarted());
      EXPECT_EQ(PoolsInUse(), pools) << free;
      EXPECT_EQ(xk_Mem_HeapStats().bytesNow, heap) << free;
      EXPECT_EQ(xk_Mechanics_DefaultWorld(), nullptr);
      EXPECT_EQ(xk_NamedValue_Find("BreakJoint"), nullptr);
      // Shut-down after a failed start-up has nothing to do.
      EXPECT_EQ(xk_Dynamics_Shutdown(), 0);
      EXPECT_EQ(PoolsInUse(), pools);
    } else {
      ASSERT_EQ(code, 0);
      EXPECT_TRUE(xk_Dynamics_IsStarted());
      EXPECT_NE(xk_NamedValue_Find("BreakJoint"), nullptr);
      xk_Dynamics_Shutdown();
    }
  }
  EXPECT_EQ(PoolsInUse(), before);
}

}  // namespace
}  // namespace XK
