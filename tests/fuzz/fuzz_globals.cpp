// The saved globals block of a saved game, loaded into a global object of a
// game with three global variables.
#include <cstddef>
#include <cstdint>

#include "FuzzBuffer.h"
#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    VariableNames_Resize(0, 8);
    Variable_CreateGlobalObject(4);
    Variable_InitGlobalFlags();
    g_GlobalVariableCount = 3;
    {
        auto buffer = Fuzz_BufferOf(data, size);
        Variable_LoadGlobals(buffer.get());
    }
    g_GlobalVariableCount = 0;
    Objects_DestroyAllForTests();
    VariableNames_Free();
    return 0;
}
