#pragma once
// The offset and length rule of every built-in that takes an optional offset
// and length over N elements (array items or characters):
//   - N = 0 selects nothing;
//   - start = min(offset, N - 1) for offset >= 0, else max(offset + N, 0)
//     (a NaN offset gives 0), truncated;
//   - length >= 0 walks upward over min(length, N - start) elements; a negative
//     length walks downward from start over min(-length, start + 1); a NaN
//     length walks downward over start + 1; the count is truncated.
#include <cstdint>

struct ArrayRange {
    int32_t start;
    int32_t step;   // +1 or -1
    int32_t count;  // 0 selects nothing

    // The index of the k-th element visited.
    int32_t At(int32_t k) const { return start + step * k; }
};

inline ArrayRange ArrayRange_Make(int32_t n, double offset, double length)
{
    ArrayRange range{0, 1, 0};
    if (n <= 0) return range;
    double start;
    if (offset >= 0.0) {
        start = offset < double(n - 1) ? offset : double(n - 1);
    } else {
        double fromEnd = offset + double(n);
        start = fromEnd > 0.0 ? fromEnd : 0.0;  // NaN falls here and gives 0
    }
    range.start = int32_t(start);
    double count;
    if (length >= 0.0) {
        double available = double(n - range.start);
        count = length < available ? length : available;
    } else {
        double available = double(range.start) + 1.0;
        count = -length < available ? -length : available;  // NaN takes the whole way down
        range.step = -1;
    }
    range.count = int32_t(count);
    return range;
}
