// The highscore file "hiscore.dat", read over a full table; what was read is
// then written again and read back, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Run/Highscore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Highscore_Clear();
    Highscore_LoadBytes(data, size);
    const std::string once = Highscore_Serialise();
    Highscore_LoadBytes(reinterpret_cast<const uint8_t*>(once.data()), once.size());
    if (Highscore_Serialise() != once) std::abort();
    return 0;
}
