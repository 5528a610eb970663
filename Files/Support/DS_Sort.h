#pragma once
// The sort of the containers. Their comparison (RValue_Compare with a
// tolerance) is no strict weak ordering: NaNs, values within the tolerance of
// each other and mixed kinds give answers that contradict one another, which
// std::sort does not survive. A merge sort over a scratch copy terminates and
// yields a permutation whatever the comparison answers, and orders correctly
// wherever the answers are consistent. The input is only rewritten once every
// comparison has run, so a comparison that raises leaves it as it was.
#include <cstdint>
#include <cstring>
#include <vector>

// Sorts items[0 .. count) with `before(a, b)` answering whether a goes first.
// T must be trivially copyable (values are moved bitwise).
template <typename T, typename Before>
void DS_MergeSort(T* items, int32_t count, Before before)
{
    if (count < 2) return;
    std::vector<T> work(items, items + count);
    std::vector<T> scratch(static_cast<size_t>(count));
    T* from = work.data();
    T* to = scratch.data();
    for (int64_t width = 1; width < count; width *= 2) {
        for (int64_t lo = 0; lo < count; lo += 2 * width) {
            int64_t mid = lo + width < count ? lo + width : count;
            int64_t hi = lo + 2 * width < count ? lo + 2 * width : count;
            int64_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The right value goes first only when it is strictly before.
                if (before(from[j], from[i]))
                    to[k++] = from[j++];
                else
                    to[k++] = from[i++];
            }
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        T* swap = from;
        from = to;
        to = swap;
    }
    std::memcpy(static_cast<void*>(items), from, sizeof(T) * size_t(count));
}
