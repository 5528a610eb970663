#pragma once
// The object model's conversion of a value to a number, as the runtime's own
// conversions and the argument getters use it for structs and for texts that
// start with a digit.
#include <cstdint>

struct RValue;

// Status results of the object model's conversions.
constexpr int32_t JS_STATUS_OK = 0;
constexpr int32_t JS_STATUS_FAILED = 1;
constexpr int32_t JS_STATUS_UNWINDING = 2;

// out becomes a real, or an int64 for a hexadecimal text whose value lies
// outside the 32-bit range or when `want64` is set. Texts follow the
// ECMAScript grammar: white space around the number, "0x" hexadecimal,
// "Infinity" with an optional sign, else the C library's decimal reader; any
// other character left over gives NaN. Kinds that are no number leave out
// unchanged. The old content of out is not released.
int32_t JS_ToNumber(RValue* out, const RValue* value, bool want64);

// How a struct becomes a number: the object model installs its conversion
// (an instance gives its id, other structs go through "valueOf"). Until it
// does, every struct gives NaN, as a struct without "valueOf" does.
using JS_StructToNumberFn = int32_t (*)(RValue* out, const RValue* structValue);
void JS_SetStructToNumber(JS_StructToNumberFn convert);
