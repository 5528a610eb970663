// fmix32(h): the MurmurHash3 32-bit finaliser of the low 32 bits of h, which
// turns a day number into a well-spread seed. The file's top level checks it
// against known results once at load.
#include <cstdint>

#include "game/Game.h"

namespace game {

namespace murmurHash3_file {

constexpr uint64_t kMask = 0xFFFFFFFFull;

Var fmix32{"fmix32"};

struct Known {
    double input;
    int64_t expected;
};
const Known kSelfTest[] = {
    {1, 1364076727}, {7, 415870660}, {100, 4258159850}, {126, 474548090}, {4294967295, 2180083513}, {4294967295, 2180083513},
};

}  // namespace murmurHash3_file

PKX_SCRIPT(fmix32)
{
    using murmurHash3_file::kMask;
    // The products wrap in 64 bits before the mask keeps the low word.
    uint64_t h = uint64_t(toInt64(int64(arg(0)))) & kMask;
    h = (h ^ (h >> 16)) & kMask;
    h = (h * 0x85ebca6bull) & kMask;
    h = (h ^ (h >> 13)) & kMask;
    h = (h * 0xc2b2ae35ull) & kMask;
    h = (h ^ (h >> 16)) & kMask;
    return int64(Value(int64_t(h)));
}

PKX_GLOBAL_SCRIPT(murmurHash3)
{
    global[murmurHash3_file::fmix32] = method(undefined, &pkx_Script_fmix32);
    for (const murmurHash3_file::Known& known : murmurHash3_file::kSelfTest) {
        if (call(pkx_Script_fmix32, known.input) != Value(known.expected)) {
            show_message_async(
                "Bitwise math produced incorrect results.  Kilnmark engine version bugs?  Affects Daily Challenge loadout."_s);
            return;
        }
    }
}

}  // namespace game
