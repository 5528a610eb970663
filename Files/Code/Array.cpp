#include "Files/Code/Array.h"

#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

bool g_ArrayCopyOnWrite = false;
int64_t g_ArrayCurrentOwnerStamp = 0;

GCArrayThing::GCArrayThing()
{
    m_array = static_cast<ArrayRef*>(MemoryManager_Allocate(sizeof(ArrayRef), __FILE__, __LINE__, true));
    m_array->owner = this;
    m_kind = OBJECT_KIND_ARRAY;
}

GCArrayThing::~GCArrayThing()
{
    ArrayRef* array = m_array;
    for (int32_t i = 0; i < array->length; ++i) RValue_ReleaseIfRef(&array->items[i]);
    MemoryManager_Free(array->items);
    MemoryManager_Free(array);
}

// Least form: reads of elements inside the array; everything else is not found.
bool RValueArray_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool write, bool grow)
{
    (void)self;
    (void)grow;
    if (RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr && !write) {
        ArrayRef* array = value->arr;
        if (array->ownerStamp == 0) array->ownerStamp = g_ArrayCurrentOwnerStamp;
        if (index >= 0 && index < array->length) {
            RValue_ReleaseIfRef(out);
            RValue_CopyInto(out, &array->items[index]);
            return true;
        }
    }
    out->bits = 0;
    out->kind = VALUE_REAL;
    return false;
}
