// Secure map text (ds_map_secure_load and its buffer form): the input is read
// as it is, and again behind this machine's prefix so that the body's base64
// and JSON are reached. The machine identifier is left unreadable, so the
// prefix is the same on every machine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Function/Function_DS.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    static const std::string prefix = [] {
        Platform_SetMachineIdPath("/nonexistent/machine-id");
        char* made = DS_MakeSecurePrefix();
        std::string text = made;
        MemoryManager_Free(made);
        return text;
    }();
    DsMap_FromSecureBytes(data, int64_t(size));
    std::string behind = prefix;
    behind.append(reinterpret_cast<const char*>(data), size);
    DsMap_FromSecureBytes(reinterpret_cast<const uint8_t*>(behind.data()), int64_t(behind.size()));
    DS_ResetForTests();
    Objects_DestroyAllForTests();
    return 0;
}
