#include "Files/Support/DS_Random.h"

#if __has_include("Files/Support/Random.h")
#include "Files/Support/Random.h"
#define DS_HAVE_RUNTIME_RANDOM 1
#endif

namespace {
DsRandomSource g_source = nullptr;
}  // namespace

void DS_SetRandomSource(DsRandomSource source) { g_source = source; }

uint32_t DS_RandomIntBelow(int32_t n)
{
    if (g_source != nullptr) return g_source(n);
#ifdef DS_HAVE_RUNTIME_RANDOM
    return RandomIntBelow(n);
#else
    // The runtime's generator is not part of this build yet: every draw is 0.
    return 0;
#endif
}
