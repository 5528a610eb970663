// The extension reader ("EXTN"): the input is a game data file; its extension
// chunk is read as the first pass reads it, then every package, file,
// function and option is looked through (the options decoded by kind) and the
// registry emptied. No library is loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension.h"
#include "Files/Runner/ChunkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
        if (tag != ChunkTag("EXTN") || !Extension_LoadChunk(chunk)) return;
        size_t sum = 0;
        for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
            CExtensionPackage* package = Extension_Package(p);
            if (package == nullptr) continue;
            for (int32_t f = 0; f < package->FileCount(); ++f)
                for (int32_t n = 0; n < package->File(f)->FunctionCount(); ++n) {
                    const CExtensionFunction* function = package->File(f)->Function(n);
                    sum += size_t(function->ArgumentType(function->argumentCount - 1));
                    if (function->name) sum += package->FindFunction(function->name->c_str()) != nullptr;
                }
            for (int32_t o = 0; o < package->OptionCount(); ++o) {
                const CExtensionOption* option = package->Option(o);
                LocalValue value;
                Extension_GetOptionValue(p, option->name ? option->name->c_str() : nullptr, &value.v);
                sum += RValue_Kind(&value.v);
            }
        }
        (void)sum;
    });
    GameData_ClearLoadError();
    Extension_ClearPackages();
    return 0;
}
