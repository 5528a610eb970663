#include "VQAL/src/CheckALError.h"

#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/vqal.h"

uint32_t CheckALError(const char* step, const char* sourceFile, const char* function, int32_t line)
{
    uint32_t code = vqalGetError();
    if (code != 0) {
        VQAL_Log(2, "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
                 static_cast<int>(code), vqalGetErrorName(code), step ? step : "", sourceFile ? sourceFile : "",
                 function ? function : "", static_cast<int>(line));
    }
    return code;
}
