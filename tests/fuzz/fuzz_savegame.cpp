// Saved games: the first byte picks the reader (0 the whole load as the frame
// runs it, 1 the camera block, 2 the room block); the rest is the saved bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzBuffer.h"
#include "FuzzSaveGame.h"
#include "FuzzSupport.h"
#include "Files/Run/GameSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    FuzzSaveGame game;
    if (!game.Loaded()) return 0;
    auto buffer = Fuzz_BufferOf(data + 1, size - 1);
    switch (data[0]) {
    case 0:
        SaveGame_QueueBuffer(buffer.get());
        SaveGame_RunPendingLoad();
        break;
    case 1: g_CameraManager.ReadState(buffer.get()); break;
    case 2: SaveGame_ReadRooms(buffer.get()); break;
    default: break;
    }
    return 0;
}
