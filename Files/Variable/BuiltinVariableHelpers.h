#pragma once
// Conversions shared by the built-in variables' getters and setters.
#include <cmath>
#include <cstdint>

#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"

namespace builtin_variables {

// Reference type tags of the values the getters make.
constexpr uint32_t TAG_OBJECT = REFTYPE_TAG_OBJECT;
constexpr uint32_t TAG_SPRITE = REFTYPE_TAG_SPRITE;
constexpr uint32_t TAG_ROOM = REFTYPE_TAG_ROOM;
constexpr uint32_t TAG_PATH = REFTYPE_TAG_PATH;
constexpr uint32_t TAG_INSTANCE = REFTYPE_TAG_INSTANCE;
constexpr uint32_t TAG_DS_MAP = REFTYPE_TAG_DS_MAP;
constexpr uint32_t TAG_SURFACE = REFTYPE_TAG_SURFACE;
constexpr uint32_t TAG_LAYER = REFTYPE_TAG_LAYER;

inline void SetFlag(RValue* out, bool set) { RValue_SetReal(out, set ? 1.0 : 0.0); }

inline void SetUndefined(RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
}

inline double Real(const RValue* value) { return RValue_ToReal(value); }

// A whole number into int32 without undefined behaviour: NaN gives 0, values
// outside the range give the nearest end.
inline int32_t SaturateInt32(double whole)
{
    if (std::isnan(whole)) return 0;
    if (whole <= -2147483648.0) return INT32_MIN;
    if (whole >= 2147483647.0) return INT32_MAX;
    return int32_t(whole);
}

// Round to nearest, ties to even.
inline double RoundEven(double value) { return std::nearbyint(value); }
inline int32_t RoundToInt32(double value) { return SaturateInt32(RoundEven(value)); }
inline int32_t TruncToInt32(double value) { return SaturateInt32(std::trunc(value)); }

// round(float(value)) != 0: 0.5 clears, 0.6 sets.
inline bool FloatFlag(const RValue* value) { return std::nearbyintf(float(Real(value))) != 0.0f; }
// round(value) > 0.5: set by values that round to 1 or more.
inline bool RoundedFlag(const RValue* value) { return RoundEven(Real(value)) > 0.5; }

}  // namespace builtin_variables
