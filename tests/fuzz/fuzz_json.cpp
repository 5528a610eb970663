// JSON texts: json_parse's reading (structs and arrays) and json_decode's
// (maps and lists, the special string forms), each made value released.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/Value.h"
#include "Files/Support/DS_Handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        LocalValue value;
        JSON_Parse(&value.v, text.c_str());
        DsMap_FromJsonText(text.c_str(), -1);
        LocalValue ref;
        JSON_ParseRefText(&ref.v, text.c_str());
    }
    DS_ResetForTests();
    Objects_DestroyAllForTests();
    return 0;
}
