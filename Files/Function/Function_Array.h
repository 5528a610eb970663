#pragma once
// The array built-ins: creating, copying, growing, shrinking, comparing and
// sorting arrays; walking ranges with script functions; searching, reversing
// and shuffling; set operations; and single-element access.
#include <cstdint>

struct RValue;

void Array_RegisterBuiltins();

// Direct entry of compiled code, the read path of `array_get`: a pointer value
// that refers to another value is followed first; an array is read at the
// index (out of range raises "array_get :: Index [%d] out of range [%d]");
// any other value gives undefined without an error. The result's old content
// is released.
void ArrayGet(RValue* result, RValue* array, int32_t index);
