// The data structures' text forms (ds_*_read): the first byte picks the kind
// (and, for all but the map, the legacy argument), the rest is the text. Each
// container read is written back as ds_*_write would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"

namespace {

template <typename Container, typename... Args>
void ReadAndWrite(Container& container, const char* text, Args... args)
{
    if (container.ReadText(text, args...)) {
        char* back = container.WriteText();
        if (back != nullptr) MemoryManager_Free(back);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    {
        const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
        const bool legacy = (data[0] & 0x80) != 0;
        switch (data[0] % 6) {
        case 0: { CDS_Stack c; ReadAndWrite(c, text.c_str(), legacy); break; }
        case 1: { CDS_Queue c; ReadAndWrite(c, text.c_str(), legacy); break; }
        case 2: { CDS_List c; ReadAndWrite(c, text.c_str(), legacy); break; }
        case 3: { CDS_Map c; ReadAndWrite(c, text.c_str()); break; }
        case 4: { CDS_Priority c; ReadAndWrite(c, text.c_str(), legacy); break; }
        default: { CDS_Grid c(1, 1); ReadAndWrite(c, text.c_str(), legacy); break; }
        }
    }
    DS_ResetForTests();
    Objects_DestroyAllForTests();
    return 0;
}
