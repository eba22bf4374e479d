/*
 * Checks that the global new and delete operators draw on the memory manager, by comparing its
 * heap statistics around allocations. It covers the plain, array, over-aligned and non-throwing
 * forms, use from several threads, refused sizes and use after shutdown.
 */
#include "engine/foundation/core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An alignment above the default of new makes the compiler choose the aligned operators for both
// new and delete.
struct alignas(64) Wide {
    char bytes[64];
};

TEST(MemNew, EveryFormOfNewComesFromTheManager)
{
    const XK::HeapStats before = xk_Mem_HeapStats();
    auto* one = new int(5);
    auto* many = new char[3];
    auto* wide = new Wide;
    auto* quiet = new (std::nothrow) double(1.0);
    // Taken straight after the four allocations, so that nothing else is counted between the two
    // snapshots.
    const XK::HeapStats during = xk_Mem_HeapStats();
    EXPECT_EQ(during.blocksNow, before.blocksNow + 4);
    EXPECT_EQ(xk_Mem_BlockSize(one), sizeof(int));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete one;
    delete[] many;
    delete wide;
    delete quiet;
    EXPECT_EQ(xk_Mem_HeapStats().blocksNow, before.blocksNow);
}

TEST(MemNew, StandardLibraryAndThreadsAllocateThroughIt)
{
    // The running total does not fall on a free, so blocks released within the loop still count.
    const uint64_t before = xk_Mem_HeapStats().blocksEver;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                std::string text(100 + i % 50, 'x');
                auto shared = std::make_shared<std::vector<int>>(i % 20 + 1);
                ASSERT_EQ(text.size(), size_t(100 + i % 50));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // At least 4 * 2000 * 2 = 16000 blocks: each round allocates for a string too long for
    // in-place storage and for a shared vector.
    EXPECT_GE(xk_Mem_HeapStats().blocksEver, before + 4 * 2000 * 2);
}

TEST(MemNew, RefusedRequestsThrowOrGiveNull)
{
    EXPECT_THROW((void)::operator new(XK::MEM_MAX_BLOCK + 1), std::bad_alloc);
    EXPECT_EQ(::operator new(XK::MEM_MAX_BLOCK + 1, std::nothrow), nullptr);
    try {
        (void)::operator new(XK::MEM_MAX_BLOCK + 1);
    } catch (const std::bad_alloc& error) {
        EXPECT_STREQ(error.what(), "bad allocation");
    }
    // The new-handler is called before giving up.
    static int calls = 0;
    // operator new calls the handler and tries again until it succeeds or no handler is left. This
    // size can never succeed, so the handler removes itself; the next attempt then throws, after
    // exactly one call.
    std::set_new_handler([] {
        ++calls;
        std::set_new_handler(nullptr);
    });
    EXPECT_THROW((void)::operator new(XK::MEM_MAX_BLOCK + 1), std::bad_alloc);
    EXPECT_EQ(calls, 1);
}

TEST(MemNewDeath, NewAndDeleteKeepWorkingAfterShutdown)
{
    // Runs in a child process, because the shutdown would carry over into later tests. The string
    // is allocated before the shutdown and freed after it.
    EXPECT_EXIT(
        {
            auto* text = new std::string(200, 'y');
            xk_Mem_Shutdown();
            delete text;
            std::vector<std::string> late(3, std::string(100, 'z'));
            std::_Exit(late[2].size() == 100 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
