// A small deterministic generator for daily content: a 32-bit linear
// congruential generator whose state lives in the calling instance's
// deterministic_random_seed, the same on every machine and in every run.
#include <cmath>
#include <cstdint>

#include "game/Game.h"

namespace game {

namespace deterministicRandom_file {

constexpr double kMultiplier = 1664525.0;
constexpr double kIncrement = 1013904223.0;
constexpr double kModulus = 4294967296.0;

Var deterministic_random_set_seed{"deterministic_random_set_seed"};
Var deterministic_random_lcg{"deterministic_random_lcg"};
Var deterministic_random{"deterministic_random"};
Var deterministic_random_range{"deterministic_random_range"};
Var deterministic_irandom{"deterministic_irandom"};
Var deterministic_irandom_range{"deterministic_irandom_range"};

// One step of the generator: the new state.
double Step() { return toReal(call(pkx_Script_deterministic_random_lcg)); }

// floor(u * span / 2^32) through a 64-bit integer, as the whole-number draws take it.
Value WholeShare(double u, double span)
{
    const int64_t p = toInt64(Value(u * span));
    return Value(double(p / int64_t(4294967296LL)));
}

}  // namespace deterministicRandom_file

// deterministic_random_set_seed(seed)
PKX_PROCEDURE(deterministic_random_set_seed) { self[deterministic_random_seed] = arg(0); }

// deterministic_random_lcg(): steps the state once; the new state.
PKX_SCRIPT(deterministic_random_lcg)
{
    using namespace deterministicRandom_file;
    // Whole states below 2^32 keep the product below 2^53: exact in doubles.
    const double state = toReal(self[deterministic_random_seed]);
    self[deterministic_random_seed] = std::fmod(kMultiplier * state + kIncrement, kModulus);
    return self[deterministic_random_seed];
}

// deterministic_random(n = 1): a real from 0 up to n.
PKX_SCRIPT(deterministic_random)
{
    Value n = arg(0);
    if (n.isUndefined()) n = 1;
    const double u = deterministicRandom_file::Step();
    return Value(u / deterministicRandom_file::kModulus) * n;
}

// deterministic_random_range(lo, hi): a real from lo up to hi.
PKX_SCRIPT(deterministic_random_range)
{
    Value lo = arg(0), hi = arg(1);
    Value d = hi - lo;
    const double u = deterministicRandom_file::Step();
    return Value(u / deterministicRandom_file::kModulus) * d + lo;
}

// deterministic_irandom(n): a whole number from 0 to n.
PKX_SCRIPT(deterministic_irandom)
{
    const double n = toReal(arg(0));
    const double u = deterministicRandom_file::Step();
    return deterministicRandom_file::WholeShare(u, n + 1.0);
}

// deterministic_irandom_range(lo, hi): a whole number from lo to hi.
PKX_SCRIPT(deterministic_irandom_range)
{
    Value lo = arg(0), hi = arg(1);
    const double d = toReal(hi - lo + 1);
    const double u = deterministicRandom_file::Step();
    return deterministicRandom_file::WholeShare(u, d) + lo;
}

PKX_GLOBAL_SCRIPT(deterministicRandom)
{
    using namespace deterministicRandom_file;
    global[deterministicRandom_file::deterministic_random_set_seed] = method(undefined, &pkx_Script_deterministic_random_set_seed);
    global[deterministicRandom_file::deterministic_random_lcg] = method(undefined, &pkx_Script_deterministic_random_lcg);
    global[deterministicRandom_file::deterministic_random] = method(undefined, &pkx_Script_deterministic_random);
    global[deterministicRandom_file::deterministic_random_range] = method(undefined, &pkx_Script_deterministic_random_range);
    global[deterministicRandom_file::deterministic_irandom] = method(undefined, &pkx_Script_deterministic_irandom);
    global[deterministicRandom_file::deterministic_irandom_range] = method(undefined, &pkx_Script_deterministic_irandom_range);
}

}  // namespace game
