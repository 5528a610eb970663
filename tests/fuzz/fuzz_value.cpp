// Serialised values: read one after another from a buffer, each printed and
// written back as the runtime shows and saves values.
#include <cstddef>
#include <cstdint>

#include "FuzzBuffer.h"
#include "FuzzSupport.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    {
        auto buffer = Fuzz_BufferOf(data, size);
        LocalValue value;
        while (buffer->position < buffer->usedSize && RValue_ReadFromBuffer(&value.v, buffer.get())) {
            TextBuffer text{};
            if (RValue_Kind(&value.v) != VALUE_UNSET) TextBuffer_AppendValue(&text, &value.v);
            TextBuffer_Free(&text);
            IBuffer out;
            RValue_WriteToBuffer(&value.v, &out);
            RValue_ReleaseIfRef(&value.v);
            RValue_InitUndefined(&value.v);
        }
    }
    Objects_DestroyAllForTests();
    return 0;
}
