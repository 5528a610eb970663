#include "Files/Support/DS_Random.h"

#include "Files/Support/Random.h"

namespace {
DsRandomSource g_source = nullptr;
}  // namespace

void DS_SetRandomSource(DsRandomSource source) { g_source = source; }

uint32_t DS_RandomIntBelow(int32_t n) { return g_source != nullptr ? g_source(n) : RandomIntBelow(n); }
