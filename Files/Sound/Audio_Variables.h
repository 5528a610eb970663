#pragma once
// The main audio bus as scripts see it (audio_bus_main).
//
// Least form until the audio interface is built: there is no bus struct and
// the read gives undefined.
#include "Files/Code/Value.h"

// out (old content released) = the main bus's struct value, or undefined.
inline void Audio_GetMainBus(RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
}
