#pragma once
// The array part of the serialised form of values: a null record writes
// nothing more; otherwise the length as buffer_s32 and every element in index
// order, each in the serialised form.
#include <cstdint>

struct RValue;
class IBuffer;

void RValue_WriteArrayToBuffer(const RValue* value, IBuffer* buffer);
// The kind word has been read into `value` already; `depth` is the number of
// arrays it sits in. Makes a new array of the length read and reads every
// element into it. False when the buffer ends before the array does or holds a
// length that cannot be right; the elements not read stay the real 0.
bool RValue_ReadArrayFromBuffer(RValue* value, IBuffer* buffer, int32_t depth);
