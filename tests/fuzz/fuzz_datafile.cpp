// The game data file, loaded as the runner loads it at start-up (both passes)
// and bound to the program's compiled code: the demonstration game's.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Files/Run/GameDataReset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20)) return -1;
    Fuzz_QuietRuntime();
    try {
        GameData_SetImage(data, uint32_t(size));
        if (ScanGameDataHeader(GameData_Image(), GameData_Size())) LoadGameData();
    } catch (const VQPKXException&) {
        // A runtime error raised by the load is a reported failure.
    }
    GameData_ResetLoadForTests();
    return 0;
}
