#pragma once
// The draws of the container shuffles. They come from the runtime's one
// generator, so a seeded game shuffles the same way on every run; tests may
// put a scripted source in its place.
#include <cstdint>

// 0 .. |n| - 1 (n is never 0 here).
uint32_t DS_RandomIntBelow(int32_t n);

using DsRandomSource = uint32_t (*)(int32_t n);
// Null restores the runtime's generator.
void DS_SetRandomSource(DsRandomSource source);
