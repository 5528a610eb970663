#pragma once
// The built-ins that inspect or convert a value's kind: the `is_*`
// predicates, `typeof`, `instanceof`, `is_instanceof`, `real`, `bool`,
// `int64`, `ptr`, `handle_parse`, `chr`, `ord` and `ansi_char`.
#include <cstdint>

// Whether a handle (reference tag, index) names something `handle_parse` may
// give back: each reference type's own existence or range test.
bool HandleIsValid(uint32_t tag, int32_t index);

// Enters the family into the built-in function table.
void Type_RegisterBuiltins();
