#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool AlignedTo(const void* block, size_t alignment) { return reinterpret_cast<uintptr_t>(block) % alignment == 0; }

TEST(MemHeap, ZeroSizeGivesNullAndNewGivesOneByte)
{
    EXPECT_EQ(xk_Mem_Alloc(0, 0), nullptr);
    void* one = xk_Mem_New(0, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(xk_Mem_BlockSize(one), 1u);
    EXPECT_TRUE(AlignedTo(one, 16));
    xk_Mem_Free(one);
}

TEST(MemHeap, LargestRequestIsAttemptedAndOneByteMoreIsRefusedWithACode)
{
    // On 64-bit the header records any size up to the limit, so the limit is exact.
    void* largest = xk_Mem_Alloc(XK::MEM_MAX_BLOCK, 0);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(xk_Mem_BlockSize(largest), XK::MEM_MAX_BLOCK);
    xk_Mem_Free(largest);
    xk_ClearLastError();
    EXPECT_EQ(xk_Mem_Alloc(XK::MEM_MAX_BLOCK + 1, 0), nullptr);
    EXPECT_EQ(xk_Mem_LastError(), XK::ERR_MEM_HEAP);
    EXPECT_EQ(xk_LastError(), XK::ERR_MEM_HEAP);
    EXPECT_EQ(xk_Mem_AllocArray(SIZE_MAX / 2, 4), nullptr);
    xk_ClearLastError();
}

TEST(MemHeap, AlignmentFlagsAndTheDefault)
{
    // e = 0 and 1 (8 and 16 bytes) never go below the 16-byte default on 64-bit.
    const size_t expected[] = {16, 16, 32, 64, 128, 256, 512, 1024};
    for (unsigned e = 0; e < 8; ++e) {
        SCOPED_TRACE(e);
        for (size_t size : {1u, 24u, 1000u}) {
            auto* block = static_cast<unsigned char*>(xk_Mem_Alloc(size, XK::MemAlign(e)));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(AlignedTo(block, expected[e]));
            EXPECT_EQ(xk_Mem_BlockSize(block), size);
            std::memset(block, 0xAB, size);  // the whole block is ours (the sanitizer build checks)
            xk_Mem_Free(block);                // and the raw start goes back to the system
        }
    }
    void* plain = xk_Mem_AllocPlain(3);
    EXPECT_TRUE(AlignedTo(plain, XK::MEM_DEFAULT_ALIGNMENT));
    xk_Mem_Free(plain);
}

TEST(MemHeap, ZeroFillCopyAndIgnoredArguments)
{
    const char source[] = "fourteen bytes";
    auto* copy = static_cast<char*>(
        xk_Mem_Alloc(sizeof source, XK::MEM_NAME | XK::MEM_TAG | XK::MEM_COPY | 0x2, "name", 7u, source));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, source);
    xk_Mem_Free(copy);

    auto* zeros = static_cast<unsigned char*>(xk_Mem_Alloc(100, XK::MEM_ZERO));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zeros[i], 0);
    xk_Mem_Free(zeros);

    auto* array = static_cast<unsigned char*>(xk_Mem_AllocArray(3, 5));
    EXPECT_EQ(xk_Mem_BlockSize(array), 16u);  // 15 rounded up to the default alignment
    EXPECT_EQ(array[15], 0);
    xk_Mem_Free(array);
}

TEST(MemHeap, StatisticsCountSizePlusHeader)
{
    const XK::HeapStats before = xk_Mem_HeapStats();
    void* block = xk_Mem_Alloc(100, 0);
    const XK::HeapStats during = xk_Mem_HeapStats();
    EXPECT_EQ(during.blocksNow, before.blocksNow + 1);
    EXPECT_EQ(during.blocksEver, before.blocksEver + 1);
    EXPECT_EQ(during.bytesNow, before.bytesNow + 100 + XK::MEM_HEADER_SIZE);
    EXPECT_EQ(during.bytesEver, before.bytesEver + 100 + XK::MEM_HEADER_SIZE);
    EXPECT_GE(during.bytesPeak, during.bytesNow);
    xk_Mem_Free(block);
    const XK::HeapStats after = xk_Mem_HeapStats();
    EXPECT_EQ(after.blocksNow, before.blocksNow);
    EXPECT_EQ(after.bytesNow, before.bytesNow);
    EXPECT_EQ(after.blocksEver, during.blocksEver);
}

TEST(MemChildren, NullParentLinksNothing)
{
    void* parent = nullptr;
    xk_ClearLastError();
    void* block = xk_Mem_Alloc(8, XK::MEM_PARENT, &parent);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(xk_Mem_LastError(), 0);
    EXPECT_EQ(xk_LastError(), 0);
    xk_Mem_Free(block);
}

TEST(MemChildren, FreeingTheParentFreesChildrenAndGrandchildrenLastAttachedFirst)
{
    const int pool = xk_Pool_Create(32, 4, 1);
    const XK::HeapStats before = xk_Mem_HeapStats();
    void* parent = xk_Mem_Alloc(64, 0);
    void* first = xk_Pool_Alloc(pool, XK::MEM_PARENT, &parent);
    void* second = xk_Pool_Alloc(pool, XK::MEM_PARENT, &parent);
    void* heapChild = xk_Mem_Alloc(16, XK::MEM_PARENT, &parent);
    void* grandchild = xk_Mem_Alloc(16, XK::MEM_PARENT, &heapChild);
    ASSERT_TRUE(first && second && grandchild);
    EXPECT_EQ(xk_Pool_UsedSlots(pool), 2u);
    xk_Mem_Free(parent);
    EXPECT_EQ(xk_Pool_UsedSlots(pool), 0u);
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, before.blocksNow);
    // The first child went back to the pool last, so it is the next one handed out.
    void* next = xk_Pool_Alloc(pool, 0);
    EXPECT_EQ(next, first);
    xk_Pool_Free(pool, next);
    EXPECT_EQ(xk_Pool_Destroy(pool), 0);
}

TEST(MemChildren, FreeChildUnlinksOnlyThatChild)
{
    void* parent = xk_Mem_Alloc(8, 0);
    void* a = xk_Mem_Alloc(8, XK::MEM_PARENT, &parent);
    void* b = xk_Mem_Alloc(8, XK::MEM_PARENT, &parent);
    const uint64_t blocks = xk_Mem_HeapStats().blocksNow;
    xk_Mem_FreeChild(a, parent);
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, blocks - 1);
    xk_Mem_FreeChild(a, parent);  // no longer on the list: nothing happens
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, blocks - 1);
    (void)b;
    xk_Mem_Free(parent);  // frees b once (the sanitizer build catches a double free)
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, blocks - 3);
}

TEST(MemRealloc, NullGrowShrinkAndParent)
{
    auto* block = static_cast<char*>(xk_Mem_Realloc(nullptr, 6, 0));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "hello", 6);
    block = static_cast<char*>(xk_Mem_Realloc(block, 4000, 0));
    EXPECT_STREQ(block, "hello");
    EXPECT_EQ(xk_Mem_BlockSize(block), 4000u);
    block = static_cast<char*>(xk_Mem_ReallocCallback(block, 3));
    EXPECT_EQ(std::memcmp(block, "hel", 3), 0);
    xk_Mem_Free(block);

    void* parent = xk_Mem_Alloc(8, 0);
    void* child = xk_Mem_Alloc(8, XK::MEM_PARENT, &parent);
    const uint64_t blocks = xk_Mem_HeapStats().blocksNow;
    void* moved = xk_Mem_Realloc(child, 64, XK::MEM_PARENT, &parent);
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, blocks);
    xk_Mem_Free(parent);  // frees the new child, and not the old one a second time
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, blocks - 2);
    (void)moved;
}

TEST(MemRealloc, FailureKeepsTheOldBlock)
{
    auto* block = static_cast<char*>(xk_Mem_Alloc(8, 0));
    std::memcpy(block, "kept", 5);
    EXPECT_EQ(xk_Mem_Realloc(block, XK::MEM_MAX_BLOCK + 1, 0), nullptr);
    EXPECT_STREQ(block, "kept");
    xk_Mem_Free(block);
}

TEST(MemBytes, CopyMoveFill)
{
    char text[] = "abcdef";
    MemMove(4, text + 2, text);
    EXPECT_STREQ(text, "ababcd");
    MemCopy(0, nullptr, nullptr);  // zero length touches nothing
    MemFill(text, 'z', 2);
    EXPECT_STREQ(text, "zzabcd");
    xk_MemZero(6, text);
    EXPECT_EQ(text[5], 0);
}

TEST(MemShutdownDeath, PoolsAreGoneButHeapBlocksStillWork)
{
    EXPECT_EXIT(
        {
            void* heap = xk_Mem_Alloc(32, 0);
            void* parent = xk_Mem_Alloc(32, 0);
            const int pool = xk_Pool_ForSize(16);
            void* slot = xk_Pool_Alloc(pool, XK::MEM_PARENT, &parent);
            xk_Mem_Shutdown();
            const uint64_t blocks = xk_Mem_HeapStats().blocksNow;
            // Pools take nothing back any more: the block is left alone, even as a child.
            xk_Mem_Free(slot);
            const bool slotKept = xk_Mem_FreeAndClear(slot) == slot;
            xk_Mem_Free(parent);
            // Heap blocks are still released, and allocated.
            xk_Mem_Free(heap);
            void* late = xk_Mem_Alloc(64, 0);
            const bool ok = xk_Mem_IsShutDown() && slotKept && late && xk_Mem_HeapStats().blocksNow == blocks - 1 &&
                            xk_Mem_BlockPool(slot) == pool && xk_Pool_Alloc(pool, 0) == nullptr &&
                            xk_TempStack_Alloc(XK::MEM_MAIN_STACK, 8, 0) == nullptr;
            std::_Exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A start after a shut-down (a second engine in one process) brings the manager back: pools and
// the temporary stack hand out again and a freed block goes, so code that frees "unless shut
// down" frees again. An allocation alone (a static destructor's at exit) brings nothing back.
TEST(MemShutdownDeath, ASecondStartBringsTheManagerBack)
{
    EXPECT_EXIT(
        {
            xk_Mem_Shutdown();
            void* late = xk_Mem_Alloc(16, 0);
            const bool stayedDown = xk_Mem_IsShutDown();
            const XK::MemorySettings settings{};
            xk_Mem_Init(&settings);
            const uint64_t blocks = xk_Mem_HeapStats().blocksNow;
            xk_Mem_Free(late);
            const int pool = xk_Pool_ForSize(16);
            void* slot = xk_Pool_Alloc(pool, 0);
            const bool ok = stayedDown && !xk_Mem_IsShutDown() && xk_Mem_HeapStats().blocksNow == blocks - 1 && slot &&
                            xk_TempStack_Alloc(XK::MEM_MAIN_STACK, 8, 0) != nullptr;
            std::_Exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
