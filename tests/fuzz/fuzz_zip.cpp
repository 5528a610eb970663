// Zip archives as zip_unzip and zip_unzip_async read them: every entry's
// name checked against the destination, every entry that passes read whole
// through libzip, nothing written.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Files/Support/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    Zip_ReadArchiveInMemory(data, int64_t(size));
    return 0;
}
