// The virtual-key block of a saved game, read into a fresh table; the keys
// read are then hit-tested and drawn-counted as a frame would.
#include <cstddef>
#include <cstdint>

#include "FuzzBuffer.h"
#include "FuzzSupport.h"
#include "Files/IO/IO_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    VirtualKey_CreateTable();
    {
        auto buffer = Fuzz_BufferOf(data, size);
        if (VirtualKey_Read(buffer.get())) {
            g_PointerTable[0] = PointerSlot{POINTER_MOVED, 10, 10, 0, 3};
            PointerTable_Copy();
            IO_UpdateVirtualKeys();
            g_PointerTable[0] = PointerSlot{};
        }
    }
    VirtualKey_FreeTable();
    return 0;
}
