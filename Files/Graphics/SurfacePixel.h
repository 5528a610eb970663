#pragma once
// One pixel of a surface format as a script value.
//
// Least form until surfaces are built (the surface area replaces it, keeping
// the name): format 6 gives its 32-bit word as a real; other formats give 0.
#include <cstdint>
#include <cstring>

#include "Files/Code/Value.h"

inline void SurfacePixel_ToValue(RValue* out, const void* pixel, uint32_t format)
{
    uint32_t word = 0;
    if (format == 6) std::memcpy(&word, pixel, 4);
    RValue_InitReal(out, double(word));
}
