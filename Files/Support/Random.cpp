#include "Files/Support/Random.h"

#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t WELL512_MASK = 0xDA442D24u;

constexpr RandomState SeededState(uint32_t seed)
{
    RandomState state{};
    state.seed = seed;
    uint32_t x = seed;
    // Each word restarts from the 16-bit value before it, not from the full
    // product, so a freshly seeded state holds only words below 65536.
    for (uint32_t& word : state.words) {
        x = (x * 214013u + 2531011u) >> 16;
        word = x;
    }
    state.index = 0;
    return state;
}

// Seeded as by RandomSetSeed(0) before anything runs: a game that never reseeds
// draws the same sequence every time.
RandomState g_state = SeededState(0);

// Two steps, low word first, with the sign bit cleared.
uint64_t Next63()
{
    uint64_t lo = RandomNext();
    uint64_t hi = RandomNext();
    return ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
}

}  // namespace

bool RandomSeedReadOnly = false;

uint32_t RandomSetSeed(uint32_t seed)
{
    g_state = SeededState(seed);
    return seed;
}

uint32_t RandomGetSeed() { return g_state.seed; }

uint32_t RandomNext()
{
    uint32_t* words = g_state.words;
    uint32_t index = g_state.index;
    uint32_t a = words[index];
    uint32_t c = words[(index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = words[(index + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    words[index] = a;
    uint32_t d = a ^ ((a << 5) & WELL512_MASK);
    index = (index + 15) & 15;
    a = words[index];
    words[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_state.index = index;
    return words[index];
}

uint32_t RandomIntBelow(int32_t n)
{
    uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    return RandomNext() % magnitude;
}

int64_t RandomInt64Below(int64_t n)
{
    uint64_t v = Next63();
    if (n < 0) return -int64_t(v % (0u - uint64_t(n)));
    return int64_t(v % uint64_t(n));
}

double RandomRealBelow(double x)
{
    double r = double(RandomNext()) * 2.3283064365386963e-10;
    return x == 1.0 ? r : r * x;
}

int64_t RandomInt64Inclusive(int64_t n)
{
    uint64_t v = Next63();
    if (n >= 0) return int64_t(v % (uint64_t(n) + 1u));
    // The span n - 1 reaches one below n; its magnitude 1 - n fits in 64 unsigned bits.
    return -int64_t(v % (1u - uint64_t(n)));
}

int64_t RandomInt64Between(int64_t a, int64_t b)
{
    int64_t low = a < b ? a : b;
    int64_t high = a < b ? b : a;
    uint64_t v = Next63();
    // The span wraps to 0 only for the whole 64-bit range, where every draw fits.
    uint64_t span = uint64_t(high) - uint64_t(low) + 1u;
    uint64_t offset = span == 0 ? v : v % span;
    return int64_t(uint64_t(low) + offset);
}

void RandomSaveState(RandomState* out) { *out = g_state; }

void RandomRestoreState(const RandomState* state) { g_state = *state; }

uint32_t RandomSeedFromClock(int64_t t)
{
    uint64_t bits = uint64_t(t);
    uint64_t high = uint64_t(t >> 32);  // arithmetic shift of the signed reading
    uint32_t folded = uint32_t(high + bits);
    uint32_t middle = uint32_t(uint64_t(t >> 16) & 0xFFFFu);
    uint32_t shifted = uint32_t(bits << 16);
    return folded ^ middle ^ shifted;
}

char* WideToNarrowBytes(const char16_t* text)
{
    if (text == nullptr) return nullptr;
    size_t length = 0;
    while (text[length] != 0) ++length;
    auto* narrow = static_cast<char*>(MemoryManager_Allocate(length + 1, __FILE__, __LINE__, false));
    if (narrow == nullptr) return nullptr;
    for (size_t i = 0; i < length; ++i) narrow[i] = char(uint8_t(text[i] & 0xFF));
    narrow[length] = '\0';
    return narrow;
}
