#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(MemPool, ItemsPerBunchAndBlockAlignment)
{
    struct Case {
        size_t itemSize;
        size_t totalSlots;  // with 0 items per bunch: 3000 / size, at least 1
        size_t alignment;   // the largest power of two up to 16 dividing the size
    };
    const Case cases[] = {{12, 250, 4}, {24, 125, 8}, {48, 62, 16}, {4000, 1, 16}, {7, 428, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemSize);
        const int pool = xk_Pool_Create(c.itemSize, 0, 1);
        ASSERT_GT(pool, 0);
        EXPECT_EQ(xk_Pool_TotalSlots(pool), c.totalSlots);
        EXPECT_EQ(xk_Pool_ItemSize(pool), c.itemSize);
        void* a = xk_Pool_Alloc(pool, 0);
        void* b = xk_Pool_Alloc(pool, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % c.alignment, 0u);
        EXPECT_EQ(xk_Mem_BlockPool(a), pool);
        EXPECT_EQ(xk_Mem_BlockSize(a), c.itemSize);
        xk_Mem_Free(a);  // a pool block handed to the general free goes to its pool
        xk_Pool_Free(pool, b);
        EXPECT_EQ(xk_Pool_UsedSlots(pool), 0u);
        EXPECT_EQ(xk_Pool_Destroy(pool), 0);
    }
}

TEST(MemPool, GrowsByBunchesAndReusesFreedSlots)
{
    const int pool = xk_Pool_Create(16, 4, 1);
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
        blocks.push_back(xk_Pool_Alloc(pool, XK::MEM_ZERO));
    EXPECT_EQ(xk_Pool_TotalSlots(pool), 12u);
    EXPECT_EQ(xk_Pool_UsedSlots(pool), 9u);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 9u);
    xk_Pool_Free(pool, blocks[3]);
    EXPECT_EQ(xk_Pool_Alloc(pool, 0), blocks[3]);
    const char source[16] = "pooled copy";
    auto* copy = static_cast<char*>(xk_Pool_Alloc(pool, XK::MEM_COPY, source));
    EXPECT_STREQ(copy, "pooled copy");
    EXPECT_EQ(xk_Pool_Destroy(pool), 0);
}

TEST(MemPool, FreeRefusesABlockOfAnotherPoolOrAFreedSlot)
{
    const int a = xk_Pool_Create(16, 0, 1);
    const int b = xk_Pool_Create(16, 0, 1);
    void* block = xk_Pool_Alloc(a, 0);
    xk_Pool_Free(b, xk_Pool_Alloc(b, 0));  // b's slot cache on this thread is ready: the quick path
    xk_ClearLastError();
    EXPECT_EQ(xk_Pool_Free(b, block), nullptr);
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_BAD_POOL_MEMORY);
    EXPECT_EQ(xk_LastError(), XK::ERR_BAD_POOL_MEMORY);
    EXPECT_EQ(xk_Pool_UsedSlots(a), 1u);
    EXPECT_EQ(xk_Pool_UsedSlots(b), 0u);
    xk_Pool_Free(a, block);
    EXPECT_EQ(xk_Mem_LastError(), 0);
    // A second free of the same slot, through either entry point, is refused.
    xk_Pool_Free(a, block);
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_BAD_POOL_MEMORY);
    xk_Mem_Free(block);
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_BAD_POOL_MEMORY);
    EXPECT_EQ(xk_Pool_UsedSlots(a), 0u);
    EXPECT_EQ(xk_Pool_Free(a, nullptr), nullptr);
    EXPECT_EQ(xk_Mem_LastError(), 0);
    EXPECT_EQ(xk_Pool_Alloc(300, 0), nullptr);
    EXPECT_EQ(xk_Pool_Destroy(0), XK::ERR_INVALID_PARAMETER);
    xk_Pool_Destroy(a);
    xk_Pool_Destroy(b);
    xk_ClearLastError();
}

TEST(MemPool, TableHoldsTwoHundredFiftySixPools)
{
    std::vector<int> created;
    for (;;) {
        const int pool = xk_Pool_Create(8, 1, 1);
        if (!pool)
            break;
        created.push_back(pool);
    }
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_MEM_POOL_TABLE_FULL);
    ASSERT_FALSE(created.empty());
    std::set<int> indices(created.begin(), created.end());
    EXPECT_EQ(indices.size(), created.size());
    EXPECT_EQ(*indices.rbegin(), XK::MEM_POOL_COUNT);
    EXPECT_GE(*indices.begin(), 1);
    // A freed entry is taken again.
    xk_Pool_Destroy(created.back());
    EXPECT_EQ(xk_Pool_Create(8, 1, 1), created.back());
    for (int pool : created)
        xk_Pool_Destroy(pool);
    xk_ClearLastError();
}

TEST(MemPool, AFailedCreateLeavesNoHalfMadePool)
{
    // One item of the largest block size makes a bunch beyond it: the first bunch fails.
    const XK::HeapStats before = xk_Mem_HeapStats();
    EXPECT_EQ(xk_Pool_Create(XK::MEM_MAX_BLOCK, 1, 1), 0);
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_MEM_POOL_FIRST_BUNCH);
    const XK::HeapStats after = xk_Mem_HeapStats();
    EXPECT_EQ(after.blocksNow, before.blocksNow);
    EXPECT_EQ(after.bytesNow, before.bytesNow);
    // The index it had taken is free again.
    const int probe = xk_Pool_Create(8, 1, 1);
    ASSERT_NE(probe, 0);
    EXPECT_EQ(xk_Pool_ItemSize(probe), 8u);
    xk_Pool_Destroy(probe);
    EXPECT_EQ(xk_Pool_Create(XK::MEM_MAX_BLOCK, 1, 1), 0);
    EXPECT_EQ(xk_Pool_Create(8, 1, 1), probe);
    xk_Pool_Destroy(probe);
    xk_ClearLastError();
}

TEST(MemPool, SizeClassesShareAndStaySorted)
{
    EXPECT_EQ(xk_Pool_ForSize(0), 0);
    const int twelve = xk_Pool_ForSize(12);
    EXPECT_EQ(xk_Pool_ItemSize(twelve), 12u);
    EXPECT_EQ(xk_Pool_ForSize(10), twelve);
    EXPECT_EQ(xk_Pool_ForSize(9), twelve);
    EXPECT_EQ(xk_Pool_ItemSize(xk_Pool_ForSize(3)), 4u);
    // A new size gets a class of its own, asked again it is the same pool.
    const int twenty = xk_Pool_ForSize(20);
    EXPECT_EQ(xk_Pool_ItemSize(twenty), 20u);
    EXPECT_EQ(xk_Pool_TotalSlots(twenty), 8u);
    EXPECT_EQ(xk_Pool_ForSize(17), twenty);
    // 64 reuses the standard pool; sizes above 256 get 2048 / size items per bunch.
    EXPECT_EQ(xk_Pool_ItemSize(xk_Pool_ForSize(61)), 64u);
    EXPECT_EQ(xk_Pool_TotalSlots(xk_Pool_ForSize(1000)), 2u);
    // Grow the table well past its first 16 entries: every class is still found.
    std::vector<std::pair<size_t, int>> classes;
    for (size_t size = 300; size > 100; size -= 12)
        classes.emplace_back(size, xk_Pool_ForSize(size));
    for (const auto& [size, pool] : classes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(xk_Pool_ForSize(size), pool);
        EXPECT_EQ(xk_Pool_ItemSize(pool), size);
    }
    EXPECT_EQ(xk_Pool_ForSize(20), twenty);
    EXPECT_EQ(xk_Pool_ForSize(12), twelve);
}

TEST(MemPool, SlotsCrossThreadsAndComeBackWhenAThreadEnds)
{
    const int pool = xk_Pool_Create(32, 8, 1);
    std::vector<void*> kept;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(xk_Pool_Alloc(pool, XK::MEM_ZERO));
        for (int i = 0; i < 95; ++i)
            xk_Pool_Free(pool, blocks[size_t(i)]);  // parked in this thread's cache
        kept.assign(blocks.begin() + 95, blocks.end());
    }).join();
    EXPECT_EQ(xk_Pool_UsedSlots(pool), 5u);  // the ended thread handed its cache back
    for (void* block : kept) {
        std::memset(block, 0x5A, 32);
        xk_Pool_Free(pool, block);  // freed on another thread than the one that took it
    }
    EXPECT_EQ(xk_Pool_UsedSlots(pool), 0u);
    EXPECT_EQ(xk_Pool_TotalSlots(pool), 104u);

    // Slots this thread still holds of a destroyed pool are never handed out again.
    void* parked = xk_Pool_Alloc(pool, 0);
    xk_Pool_Free(pool, parked);
    xk_Pool_Destroy(pool);
    const int again = xk_Pool_Create(32, 8, 1);
    ASSERT_EQ(again, pool);
    void* fresh = xk_Pool_Alloc(again, 0);
    std::memset(fresh, 0, 32);  // the sanitizer build catches a slot of the freed bunches
    EXPECT_EQ(xk_Pool_UsedSlots(again), 1u);
    xk_Pool_Destroy(again);
}

} // namespace
