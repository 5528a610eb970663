// The array part of the serialised form, built on the array operations.
#include "Files/Code/SerialiseCollections.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"

void RValue_WriteArrayToBuffer(const RValue* value, IBuffer* buffer)
{
    const ArrayRef* array = value->arr;
    if (array == nullptr) return;
    RValue length;
    length.flags = 0;
    length.v32 = array->length;
    length.kind = VALUE_INT32;
    buffer->Write(buffer_s32, &length);
    for (int32_t i = 0; i < array->length; ++i) RValue_WriteToBuffer(&array->items[i], buffer);
}

bool RValue_ReadArrayFromBuffer(RValue* value, IBuffer* buffer, int32_t depth)
{
    uint32_t kindWord = value->kind;
    auto fail = [value]() {
        value->bits = 0;
        value->flags = 0;
        value->kind = VALUE_UNDEFINED;
        return false;
    };
    RValue length;
    length.bits = 0;
    length.flags = 0;
    length.kind = VALUE_UNDEFINED;
    if (buffer->Read(buffer_s32, &length) != BUFFER_OK) return fail();
    int32_t count = length.v32;
    // Every element takes at least its 4-byte kind word: a longer array than
    // the rest of the buffer could hold is damaged data, not an allocation to try.
    int64_t left = int64_t(buffer->size) - buffer->position;
    if (count < 0 || int64_t(count) * 4 > (left > 0 ? left : 0)) return fail();

    ArrayRef* array = ArrayRef_Create();
    // Zeroed storage: every element starts as the real 0.
    RValueArray_Resize(array, count);
    value->arr = array;
    value->kind = kindWord;
    for (int32_t i = 0; i < count; ++i) {
        if (!RValue_ReadFromBuffer(&array->items[i], buffer, depth + 1)) return false;
    }
    return true;
}
