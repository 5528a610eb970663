#include "Files/Code/JsonConvert.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Variable/VariableNames.h"

namespace {

// Arrays and structs being converted right now (main thread only).
std::vector<const void*> g_converting;

bool BeingConverted(const void* item)
{
    for (const void* entry : g_converting)
        if (entry == item) return true;
    return false;
}

struct Converting {
    explicit Converting(const void* item) { g_converting.push_back(item); }
    ~Converting() { g_converting.pop_back(); }
    Converting(const Converting&) = delete;
    Converting& operator=(const Converting&) = delete;
};

json_object* ArrayToJSON(const RValue* value)
{
    ArrayRef* array = value->arr;
    if (array == nullptr || BeingConverted(array)) return nullptr;
    Converting guard(array);
    json_object* list = json_object_new_array_ext(array->length);
    for (int32_t i = 0; i < array->length; ++i) {
        RValue element;
        RValue_CopyConstruct(&element, ArrayRef_ItemAt(array, i));
        std::string key = std::to_string(i);
        json_object_array_add(list, RValue_ToJSON(key.c_str(), &element));
        RValue_ReleaseIfRef(&element);
    }
    return list;
}

json_object* Int64ToJSON(int64_t number)
{
    if (number >= -2147483647 && number <= 2147483646) return json_object_new_int(int32_t(number));
    double real = double(number);
    // Exactly representable as a double: the round trip gives the number back.
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 && int64_t(real) == number)
        return json_object_new_double(real);
    char text[40];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(number));
    return json_object_new_string(text);
}

json_object* RefToJSON(const RValue* value)
{
    uint32_t tag = uint32_t(value->bits >> 32);
    int32_t index = int32_t(uint32_t(value->bits));
    const char* typeName = RefType_Name(tag);
    std::string text = "@ref ";
    text += typeName != nullptr ? typeName : "";
    uint32_t group = tag >> 24;
    if (group == REFTYPE_GROUP_ASSET) {
        const char* name = Asset_GetName(index, int(tag & 0xFFFFu));
        text += "(";
        text += name != nullptr ? std::string(name) : std::string("-1");
        text += ")";
    } else if (group == REFTYPE_GROUP_DATA_STRUCTURE || group == REFTYPE_GROUP_RUNTIME_OBJECT ||
               group == REFTYPE_GROUP_RESOURCE) {
        text += "(" + std::to_string(index) + ")";
    }
    return json_object_new_string(text.c_str());
}

}  // namespace

json_object* RValue_ToJSON(const char* key, const RValue* value)
{
    (void)key;
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        if (std::isnan(value->real)) return json_object_new_string("@@nan$$");
        if (std::isinf(value->real)) return json_object_new_string(value->real > 0 ? "@@infinity$$" : "@@-infinity$$");
        return json_object_new_double(value->real);
    case VALUE_STRING: return json_object_new_string(RValue_StringTextOrEmpty(value));
    case VALUE_ARRAY: return ArrayToJSON(value);
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[32];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT: {
        VQObjectBase* object = value->obj;
        if (object == nullptr || BeingConverted(object)) return nullptr;
        return Struct_ToJSONObject(object);
    }
    case VALUE_INT32: return json_object_new_int(value->v32);
    case VALUE_INT64: return Int64ToJSON(value->v64);
    case VALUE_BOOL: return json_object_new_boolean(value->real != 0.0);
    case VALUE_REF: return RefToJSON(value);
    default: return nullptr;  // undefined, null and the kinds JSON has no form for
    }
}

json_object* Struct_ToJSONObject(VQObjectBase* object)
{
    json_object* result = json_object_new_object();
    // A member that leads back to this struct converts to null.
    Converting guard(object);
    for (VQObjectBase* link = object; link != nullptr; link = link->m_prototype) {
        VarSlotMap* map = link->m_slotMap;
        if (map == nullptr) continue;
        for (int32_t i = 0; i < map->capacity; ++i) {
            const VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash == 0 || bucket.key == JS_STATICS_INITIALISED_SLOT) continue;
            const RValue* cell = bucket.cell;
            if (RValue_Kind(cell) == VALUE_UNSET) continue;
            if (RValue_Kind(cell) == VALUE_OBJECT && JS_IsFunctionObject(cell->obj)) continue;
            const char* name = Variable_SlotName(link, bucket.key);
            // Nearer members shadow inherited ones of the same name.
            if (json_object_object_get_ex(result, name, nullptr)) continue;
            RValue copy;
            RValue_CopyConstruct(&copy, cell);
            json_object_object_add(result, name, RValue_ToJSON(name, &copy));
            RValue_ReleaseIfRef(&copy);
        }
    }
    return result;
}
