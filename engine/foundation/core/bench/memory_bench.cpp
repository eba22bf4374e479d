// Pool allocation against the C library's malloc/free, and the temporary stack's mark and release,
// side by side in one run. Each size runs two patterns: one block allocated and freed at once, and
// a batch of 64 blocks allocated, then freed.

#include "engine/foundation/core/memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kBatch = 64;

void PoolSingle(benchmark::State& state)
{
    const int pool = xk_Pool_ForSize(size_t(state.range(0)));
    for (auto _ : state) {
        void* block = xk_Pool_Alloc(pool, 0);
        benchmark::DoNotOptimize(block);
        xk_Pool_Free(pool, block);
    }
}

void MallocSingle(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

void PoolBatch(benchmark::State& state)
{
    const int pool = xk_Pool_ForSize(size_t(state.range(0)));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = xk_Pool_Alloc(pool, 0);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            xk_Pool_Free(pool, block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MallocBatch(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void TempStackMarkRelease(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* mark = xk_TempStack_Alloc(XK::MEM_MAIN_STACK, size, 0);
        benchmark::DoNotOptimize(mark);
        xk_TempStack_Free(mark);
    }
}

} // namespace

BENCHMARK(PoolSingle)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(MallocSingle)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(PoolBatch)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(MallocBatch)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(TempStackMarkRelease)->Arg(64)->Arg(4096);
