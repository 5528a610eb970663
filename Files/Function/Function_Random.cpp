// The random built-ins and their direct entries; every draw comes from the
// runtime's one generator.
#include <cmath>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Support/Random.h"
#include "Files/Support/Timing.h"

namespace {

constexpr const char* SEED_READ_ONLY = "The random number seed is set to be read-only";

void F_Random(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, RandomReal(ArgAsReal(args, 0)));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The upper bound is read first, so with both wrong the message names it.
    double b = ArgAsReal(args, 1);
    double a = ArgAsReal(args, 0);
    RValue_SetReal(&result, RandomRange(a, b));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, IRandom(ArgAsInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int64_t a = ArgAsInt64(args, 0);
    int64_t b = ArgAsInt64(args, 1);
    RValue_SetReal(&result, IRandomRange(a, b));
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RandomSeedReadOnly) {
        RuntimeError(SEED_READ_ONLY);
        return;
    }
    RandomSetSeed(ArgAsUInt32(args, 0));
    RValue_SetReal(&result, 0.0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, double(RandomGetSeed()));
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (RandomSeedReadOnly) {
        RuntimeError(SEED_READ_ONLY);
        return;
    }
    // The microseconds since timing started plus the raw clock reading at that start.
    int64_t t = int64_t(uint64_t(Timing_NowMicros()) + uint64_t(Timing_StartCounter()));
    uint32_t seed = RandomSetSeed(RandomSeedFromClock(t));
    RValue_SetReal(&result, double(seed));
}

void F_Choose(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ValuePointers values(args, argc);
    ChooseValue(&result, argc, values.data());
}

}  // namespace

double RandomReal(double x) { return x * RandomRealBelow(1.0); }

double RandomRange(double a, double b)
{
    double r = RandomRealBelow(1.0);
    return b > a ? a + (b - a) * r : b + (a - b) * r;
}

double IRandom(int64_t n) { return double(RandomInt64Inclusive(n)); }

double IRandomRange(int64_t a, int64_t b) { return double(RandomInt64Between(a, b)); }

void ChooseValue(RValue* result, int32_t count, RValue** values)
{
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    uint32_t drawn = RandomIntBelow(count);
    // Through single precision and floor, as the index always was; a rounding
    // up to count is pulled back to the last value.
    int64_t index = int64_t(std::floor(float(drawn)));
    if (index >= count) index = count - 1;
    RValue_Assign(result, values[index]);
}

void Random_RegisterBuiltins()
{
    Function_Register("random", F_Random, 1);
    Function_Register("random_range", F_RandomRange, 2);
    Function_Register("irandom", F_IRandom, 1);
    Function_Register("irandom_range", F_IRandomRange, 2);
    Function_Register("random_set_seed", F_RandomSetSeed, 1);
    Function_Register("random_get_seed", F_RandomGetSeed, 0);
    Function_Register("randomize", F_Randomize, 0);
    Function_Register("randomise", F_Randomize, 0);
    Function_Register("choose", F_Choose, -1);
}
