#pragma once
// The runtime's one pseudo-random generator: WELL512 over sixteen 32-bit words.
// Every random number scripts see comes from it (the random built-ins and their
// direct entries, the array and data-structure shuffles, particles and the
// game's own choices), so the same seed gives the same sequence on every run.
// Main thread only; there is no lock.
#include <cstdint>

struct RandomState {
    uint32_t words[16];  // the WELL512 state
    uint32_t index;      // the word the next step starts from, 0..15
    uint32_t seed;       // the last seed given to RandomSetSeed
};
// Saved game states carry the record as these 72 bytes, little-endian, in field order.
static_assert(sizeof(RandomState) == 72);

// Set by the rollback layer while a rollback game exists: scripts may draw but
// not reseed.
extern bool RandomSeedReadOnly;

// Stores the seed, refills the words from it, index 0; returns the seed.
uint32_t RandomSetSeed(uint32_t seed);
// The seed stored by the last RandomSetSeed (0 at start).
uint32_t RandomGetSeed();
// One WELL512 step.
uint32_t RandomNext();
// One step modulo |n| (two's-complement magnitude): 0 .. |n| - 1. n must not be 0.
uint32_t RandomIntBelow(int32_t n);
// Two steps, low word first, into a 63-bit value v; v mod n for n > 0, -(v mod |n|)
// for n < 0. The magnitude is taken in unsigned arithmetic, so INT64_MIN is safe.
// n must not be 0.
int64_t RandomInt64Below(int64_t n);
// One step: the word x 2^-32 x x, in [0, x) for positive x.
double RandomRealBelow(double x);

// The integer draws of the random built-ins and their direct entries, two steps
// each. Spans that leave the signed 64-bit range (n + 1 at INT64_MAX, a - b across
// the whole range) are computed in unsigned arithmetic.
// 0 .. n inclusive, on either side of 0.
int64_t RandomInt64Inclusive(int64_t n);
// Between a and b inclusive, bounds in either order.
int64_t RandomInt64Between(int64_t a, int64_t b);

void RandomSaveState(RandomState* out);
void RandomRestoreState(const RandomState* state);

// The seed `randomize` makes from a 64-bit clock reading.
uint32_t RandomSeedFromClock(int64_t t);

// A new memory-manager string of the same number of characters as the UTF-16
// text, keeping the low byte of each unit (characters above U+00FF lose their
// high byte); zero-terminated, owned by the caller. Null stays null.
char* WideToNarrowBytes(const char16_t* text);
