/*
 * Exercises the stack allocator through its public calls, checking the addresses it returns and
 * the codes its frees report. Four of the tests work on the main stack and share its state, so
 * each frees its lowest block before it ends and leaves the stack empty for the next. The
 * remaining test fills the stack table with stacks of its own and destroys them again. Failures
 * provoked on purpose leave a last error behind, which the tests that cause them clear at their
 * end.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kStack = XK::MEM_MAIN_STACK;

TEST(TempStack, FreeingABlockReleasesEverythingAfterIt)
{
    void* a = xk_TempStack_Alloc(kStack, 100, 0);
    void* b = xk_TempStack_Alloc(kStack, 100, XK::MEM_ZERO);
    ASSERT_TRUE(a && b);
    // The stack grows upward, which is why releasing a also takes b with it.
    EXPECT_GT(b, a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % XK::MEM_DEFAULT_ALIGNMENT, 0u);
    EXPECT_EQ(xk_Mem_BlockSize(b), 100u);
    EXPECT_EQ(xk_TempStack_Free(a), 0);
    EXPECT_EQ(xk_TempStack_Free(b), XK::ERR_MEM_STACK_RELEASED);
    EXPECT_EQ(xk_LastError(), XK::ERR_MEM_STACK_RELEASED);
    // The space is reused from the released mark.
    EXPECT_EQ(xk_TempStack_Alloc(kStack, 8, 0), a);
    EXPECT_EQ(xk_TempStack_Free(a), 0);
    EXPECT_EQ(xk_TempStack_Free(nullptr), 0);
    xk_ClearLastError();
}

TEST(TempStack, AlignmentCopyAndUnknownBlocks)
{
    const char text[] = "stacked";
    void* first = xk_TempStack_Alloc(kStack, 3, 0);
    // The size counts the terminator (8 bytes for "stacked"), so the copy can be compared as a C
    // string.
    auto* aligned = static_cast<char*>(xk_TempStack_Alloc(kStack, sizeof text, XK::MemAlign(5) | XK::MEM_COPY, text));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_STREQ(aligned, text);
    void* heap = xk_Mem_Alloc(8, 0);
    // A heap block belongs to no stack. The refused call leaves it allocated, so it still has to
    // go back through xk_Mem_Free.
    EXPECT_EQ(xk_TempStack_Free(heap), XK::ERR_MEM_STACK_NOT_FOUND);
    xk_Mem_Free(heap);
    // Stack numbers start at 1, so 0 and MEM_STACK_COUNT + 1 are the nearest numbers outside the
    // valid range.
    EXPECT_EQ(xk_TempStack_Alloc(0, 8, 0), nullptr);
    EXPECT_EQ(xk_TempStack_Alloc(XK::MEM_STACK_COUNT + 1, 8, 0), nullptr);
    // Releasing the lowest block also releases the aligned one above it.
    EXPECT_EQ(xk_TempStack_Free(first), 0);
    xk_ClearLastError();
}

TEST(TempStack, RequestsBeyondTheEndBecomeOverflowBlocks)
{
    const size_t size = xk_TempStack_DefaultSize();
    EXPECT_EQ(size, 131072u);
    // With these 16 bytes in use, a request for the full stack size can never fit, so each of the
    // 20 blocks below has to overflow.
    void* mark = xk_TempStack_Alloc(kStack, 16, 0);
    std::vector<void*> overflow;
    for (int i = 0; i < 20; ++i) {  // more than one overflow node of 15 slots
        auto* block = static_cast<char*>(xk_TempStack_Alloc(kStack, size, 0));
        ASSERT_NE(block, nullptr);
        std::memset(block, i, size);
        overflow.push_back(block);
    }
    for (void* block : overflow)
        EXPECT_EQ(xk_TempStack_Free(block), 0);
    // A freed overflow block is forgotten, so a second free reports "not found", where a block
    // released on the stack itself reports "released".
    EXPECT_EQ(xk_TempStack_Free(overflow[0]), XK::ERR_MEM_STACK_NOT_FOUND);
    EXPECT_EQ(xk_TempStack_Free(mark), 0);
    xk_ClearLastError();
}

TEST(TempStack, AnotherThreadGetsOverflowUntilTheStackIsEmpty)
{
    void* mine = xk_TempStack_Alloc(kStack, 64, 0);
    void* theirs = nullptr;
    int freed = -1;
    std::thread([&] {
        theirs = xk_TempStack_Alloc(kStack, 64, 0);
        freed = xk_TempStack_Free(theirs);
    }).join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, static_cast<char*>(mine) + 80);  // not placed on the stack
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(xk_TempStack_Free(mine), 0);
    // Empty again: the other thread's block lands on the stack and makes it the owner.
    void* landed = nullptr;
    // The join comes before landed is read, so the thread's write is complete and visible here.
    std::thread([&] { landed = xk_TempStack_Alloc(kStack, 64, 0); }).join();
    EXPECT_EQ(landed, mine);
    // The roles are now swapped: landed is still live and belongs to the other thread, so this
    // thread is the one sent to overflow.
    void* overflowed = xk_TempStack_Alloc(kStack, 64, 0);
    EXPECT_NE(overflowed, static_cast<char*>(landed) + 80);
    EXPECT_EQ(xk_TempStack_Free(overflowed), 0);
    EXPECT_EQ(xk_TempStack_Free(landed), 0);
}

TEST(TempStack, TableHoldsTenStacks)
{
    std::vector<int> created;
    // Creation returns 0 once the table is full, which ends the loop and leaves the error for the
    // check that follows.
    for (;;) {
        const int stack = xk_TempStack_Create(1024);
        if (!stack)
            break;
        created.push_back(stack);
    }
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_MEM_STACK_CREATE);
    EXPECT_EQ(created.size(), size_t(XK::MEM_STACK_COUNT - 1));  // stack 1 is the main stack
    EXPECT_EQ(xk_TempStack_Create(0), 0);
    void* block = xk_TempStack_Alloc(created[0], 2000, 0);  // overflows the 1 KB stack
    EXPECT_NE(block, nullptr);
    for (int stack : created)
        EXPECT_EQ(xk_TempStack_Destroy(stack), 0);  // frees the overflow block too
    // Destroying a stack invalidates its number, so a second destroy is a parameter error.
    EXPECT_EQ(xk_TempStack_Destroy(created[0]), XK::ERR_INVALID_PARAMETER);
    xk_ClearLastError();
}

} // namespace
