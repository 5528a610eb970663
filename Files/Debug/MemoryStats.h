#pragma once
// Memory statistics of the debug overlay and the memory manager's usage report.
#include <cstdint>

// total: bytes in use; free: bytes held free by the size-class buckets and the
// 16-byte value-cell pool; peak: the larger of the recorded peak and total (the
// recorded peak is raised to it). Any out pointer may be null.
void MemoryStats_Collect(int64_t* total, int64_t* free, int64_t* peak);
