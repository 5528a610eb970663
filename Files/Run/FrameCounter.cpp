#include "Files/Run/FrameCounter.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_frameCounter{0};
}

int64_t Runner_FrameCounter() { return g_frameCounter.load(std::memory_order_relaxed); }

void Runner_AdvanceFrameCounter() { g_frameCounter.fetch_add(1, std::memory_order_relaxed); }
