// Small-block allocate/free: the memory manager's size-class buckets against the
// C library's malloc, on one thread and on four at once.
//
// Each iteration takes a batch of blocks and gives them all back, so that both
// allocators walk real free lists rather than handing the same block back and forth.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Platform/MemoryManager.h"

namespace {

constexpr int kBatch = 64;

void ManagerAllocateFree(benchmark::State& state)
{
    MemoryManager_Init();
    const auto size = static_cast<uint64_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = MemoryManager_Allocate(size, "Bench", __LINE__, false);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks) MemoryManager_Free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MallocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = std::malloc(size);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Each case of the manager runs right before the same case of malloc, so that
// the two meet the same load on a shared machine: compare them pairwise.
const bool registered = [] {
    for (int size : {16, 64, 512})
        for (int threads : {1, 4}) {
            benchmark::RegisterBenchmark("ManagerAllocateFree", ManagerAllocateFree)
                ->Arg(size)
                ->Threads(threads)
                ->UseRealTime();
            benchmark::RegisterBenchmark("MallocFree", MallocFree)->Arg(size)->Threads(threads)->UseRealTime();
        }
    return true;
}();

}  // namespace
