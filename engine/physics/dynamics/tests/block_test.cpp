/*
 * Checks how joint matrix blocks are carved from the temporary memory that the fixture provides.
 * Each allocation takes a header and a packed triangular factor from a moving cursor, so the tests
 * look at addresses, at values written into neighbouring blocks and at the cursor after a request
 * that does not fit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/core/engine_state.h"
#include "engine/physics/dynamics/solver/phys_block.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/phys_error.h"

namespace XK {
namespace {

// A temporary memory of `bytes`, with faults recorded instead of ending the program.
class ArticulationBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    xk_PhysMem_Provide(memory_.data(), sizeof(uint64_t) * memory_.size());
  }
  // The memory is withdrawn here, while the vector behind it still exists.
  void TearDown() override {
    xk_PhysMem_Provide(nullptr, 0);
    xk_MainThread_Forget();
  }
  // The parentheses matter: they make 64 words, 512 bytes, where braces would make a single word
  // of value 64.
  std::vector<uint64_t> memory_ = std::vector<uint64_t>(64);
  const PhysErrors errors_;
};

TEST_F(ArticulationBlock, HeaderIsFollowedByThePackedFactorAndBlocksFollowEachOther) {
  xkJointBlock* first = xk_PhysMemory_AllocMatrix(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<void*>(first), static_cast<void*>(memory_.data()));
  EXPECT_EQ(first->rowCount, 3);
  EXPECT_EQ(static_cast<void*>(first->factor), static_cast<void*>(first + 1));
  // Three rows need 3 x 4 / 2 = 6 packed entries, so index 5 is the last one and borders the next
  // block.
  for (int i = 0; i < 6; ++i) first->factor[i] = static_cast<float>(i);

  xkJointBlock* second = xk_PhysMemory_AllocMatrix(1);
  ASSERT_NE(second, nullptr);
  // At least, not exactly, since alignment may leave a gap between the blocks.
  EXPECT_GE(reinterpret_cast<char*>(second), reinterpret_cast<char*>(first->factor + 6));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % alignof(xkJointBlock), 0u);
  second->factor[0] = -1.0f;
  EXPECT_EQ(second->rowCount, 1);
  EXPECT_FLOAT_EQ(first->factor[5], 5.0f);
  EXPECT_TRUE(PhysErrors::codes.empty());
}

TEST_F(ArticulationBlock, MemoryThatCannotHoldTheBlockReportsErrorSixAndKeepsItsCursor) {
  ASSERT_NE(xk_PhysMemory_AllocMatrix(2), nullptr);
  const size_t used = xk_PhysMem_Used();
  // Forty rows need 40 x 41 / 2 = 820 floats, 3,280 bytes against the 512 provided.
  EXPECT_EQ(xk_PhysMemory_AllocMatrix(40), nullptr);
  EXPECT_EQ(PhysErrors::codes, std::vector<int>{PHYS_ERR_TEMP_MEMORY});
  EXPECT_EQ(xk_PhysMem_Used(), used);
}

}  // namespace
}  // namespace XK
