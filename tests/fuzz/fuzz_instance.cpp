// The saved instance record of a saved game, read into an instance of a game
// with two objects and three named variables.
#include <cstddef>
#include <cstdint>

#include "FuzzBuffer.h"
#include "FuzzInstance.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    FuzzInstanceGame game;
    if (!game.Loaded()) return 0;
    auto buffer = Fuzz_BufferOf(data, size);
    game.NewInstance()->ReadSaveState(buffer.get(), true);
    return 0;
}
