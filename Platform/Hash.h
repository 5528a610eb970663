#pragma once
// Hashes and key comparisons of the runner's tables.
#include <cstddef>
#include <cstdint>

// MurmurHash3, 32-bit x86 variant. Names are hashed with seed 0 over their bytes
// without the terminator; name-keyed tables keep the low 31 bits.
uint32_t HashBytes_Murmur3(const void* bytes, size_t length, uint32_t seed);

// 1 + key x 0x9E3779B1 (mod 2^32); integer-keyed tables keep the low 31 bits.
uint32_t HashInt32(int32_t key);

bool KeyEqualInt32(int32_t a, int32_t b);
bool KeyEqualPointer(const void* a, const void* b);

// The smallest power of two >= v: a power of two gives itself, 0 gives 0, and
// so does a value above 2^31, which has none in 32 bits.
uint32_t NextPowerOfTwo(uint32_t v);

// An empty callback.
bool ReturnFalse();
