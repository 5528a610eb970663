#include "Files/Code/JsonConvert.h"

#include <json-c/json.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

bool JsonStrictParsing = true;
const RValue* JsonStringifyFilter = nullptr;
const RValue* JsonParseReviver = nullptr;
bool JsonParsePlainStrings = false;

namespace {

std::string g_lastError;

// Structs, arrays, maps and lists being converted right now on this thread
// (the map text helpers may run on any thread).
thread_local std::vector<const void*> g_converting;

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

// Calls a filter or reviver with (key, copy of value); `out` receives its
// result. False, with nothing called, when the value is not callable.
bool CallWithKey(const RValue* callable, const char* key, const RValue* value, RValue* out)
{
    if (callable == nullptr || !Value_IsFunction(callable)) return false;
    RValue arguments[2];
    RValue_InitString(&arguments[0], key != nullptr ? key : "");
    RValue_CopyConstruct(&arguments[1], value);
    struct Release {
        RValue* values;
        ~Release()
        {
            RValue_ReleaseIfRef(&values[0]);
            RValue_ReleaseIfRef(&values[1]);
        }
    } release{arguments};
    return Method_CallIfCallable(g_GlobalObject, out, callable, 2, arguments) == 0;
}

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

// The index a marked value holds: a reference's low 32 bits, a number as int32.
int32_t MarkedIndex(const RValue* value, uint32_t tag)
{
    return ArgAsRefIndexBounded(value, 0, tag, 0, nullptr, true, true);
}

json_object* MarkedMapToJSON(const RValue* value)
{
    CDS_Map* map = DS_MapAt(MarkedIndex(value, DS_TAG_MAP));
    if (map == nullptr || BeingConverted(map)) return nullptr;
    Converting guard(map);
    return DsMapToJSONObject(map);
}

json_object* MarkedListToJSON(const RValue* value)
{
    CDS_List* list = DS_ListAt(MarkedIndex(value, DS_TAG_LIST));
    if (list == nullptr || BeingConverted(list)) return nullptr;
    Converting guard(list);
    json_object* array = json_object_new_array();
    // A filter may change the list: the count and items are read afresh.
    for (int32_t i = 0; i < list->Size(); ++i) {
        RValue element;
        RValue_CopyConstruct(&element, list->GetItem(i));
        std::string key = std::to_string(i);
        json_object_array_add(array, RValue_ToJSON(key.c_str(), &element));
        RValue_ReleaseIfRef(&element);
    }
    return array;
}

json_object* ConvertValue(const RValue* value)
{
    DsLock lock;
    if ((value->kind & DS_MARK_MAP) != 0) return MarkedMapToJSON(value);
    if ((value->kind & DS_MARK_LIST) != 0) return MarkedListToJSON(value);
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

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// "@i64@<hex>$i64$", longer than 10 characters.
bool ParseInt64Form(const char* text, int64_t* number)
{
    size_t length = std::strlen(text);
    if (!StartsWith(text, "@i64@") || length <= 10 || std::strcmp(text + length - 5, "$i64$") != 0) return false;
    *number = int64_t(std::strtoull(text + 5, nullptr, 16));
    return true;
}

// The special string forms; false for a plain string.
bool SpecialString(const char* text, RValue* out)
{
    if (StartsWith(text, "@ref ")) {
        JSON_ParseRefText(out, text);
        return true;
    }
    int64_t number = 0;
    if (ParseInt64Form(text, &number)) {
        RValue_InitInt64(out, number);
        return true;
    }
    if (std::strcmp(text, "@@nan$$") == 0) {
        RValue_InitReal(out, std::nan(""));
        return true;
    }
    if (std::strcmp(text, "@@infinity$$") == 0) {
        RValue_InitReal(out, HUGE_VAL);
        return true;
    }
    if (std::strcmp(text, "@@-infinity$$") == 0) {
        RValue_InitReal(out, -HUGE_VAL);
        return true;
    }
    return false;
}

void IntToValue(json_object* json, RValue* out)
{
    int64_t number = json_object_get_int64(json);
    if (number >= -2147483647 && number <= 2147483647)
        RValue_InitReal(out, double(number));
    else
        RValue_InitInt64(out, number);
}

void Marked(RValue* out, int32_t index, uint32_t mark)
{
    RValue_InitReal(out, index);
    out->kind |= mark;
}

// A nested object or array of json_decode as a new marked map or list; false
// for any other JSON value.
bool NestedToDs(json_object* json, RValue* out)
{
    if (json_object_is_type(json, json_type_object)) {
        Marked(out, JSONObjectToDsMap(json), DS_MARK_MAP);
        return true;
    }
    if (json_object_is_type(json, json_type_array)) {
        Marked(out, JSONArrayToDsList(json, nullptr), DS_MARK_LIST);
        return true;
    }
    return false;
}

void ToDsValue(json_object* json, RValue* out)
{
    RValue_InitUndefined(out);
    if (json == nullptr || NestedToDs(json, out)) return;
    JSONValueToDsValue(json, out);
}

}  // namespace

const char* JsonLastError() { return g_lastError.c_str(); }

// ---- Values to JSON.

json_object* RValue_ToJSON(const char* key, const RValue* value)
{
    LocalValue filtered;
    if (CallWithKey(JsonStringifyFilter, key, value, &filtered.v)) return ConvertValue(&filtered.v);
    return ConvertValue(value);
}

json_object* DsMapToJSONObject(CDS_Map* map)
{
    json_object* result = json_object_new_object();
    // Copies first: a filter may change the map while its entries convert.
    std::vector<RValue> entries;
    map->ForEach([&](const MapEntry* entry) {
        entries.emplace_back();
        RValue_CopyConstruct(&entries.back(), &entry->key);
        entries.emplace_back();
        RValue_CopyConstruct(&entries.back(), &entry->value);
    });
    for (size_t i = 0; i < entries.size(); i += 2) {
        const RValue* key = &entries[i];
        std::string name;
        const char* text = RValue_StringText(key);
        if (RValue_Kind(key) == VALUE_STRING && text != nullptr) {
            name = text;
        } else {
            TextBuffer buffer{};
            TextBuffer_AppendValue(&buffer, key);
            if (buffer.data != nullptr) name.assign(buffer.data, size_t(buffer.length));
            TextBuffer_Free(&buffer);
        }
        json_object_object_add(result, name.c_str(), RValue_ToJSON(name.c_str(), &entries[i + 1]));
    }
    for (RValue& value : entries) RValue_ReleaseIfRef(&value);
    return result;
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

// ---- JSON to values.

void RValue_FromJSON(RValue* out, const char* key, json_object* json)
{
    RValue_InitUndefined(out);
    switch (json != nullptr ? json_object_get_type(json) : json_type_null) {
    case json_type_null: break;
    case json_type_boolean: RValue_InitBool(out, json_object_get_boolean(json) != 0); break;
    case json_type_double: RValue_InitReal(out, json_object_get_double(json)); break;
    case json_type_int: IntToValue(json, out); break;
    case json_type_object: {
        Struct_Create(out);
        InitStructObject(*out, nullptr, nullptr, 0);
        out->obj->m_className = "___struct___";
        json_object_object_foreach(json, name, member)
        {
            LocalValue child;
            RValue_FromJSON(&child.v, name, member);
            out->obj->SetPropertyValue(name, &child.v, JS_PROPERTY_DEFAULT);
        }
        break;
    }
    case json_type_array: {
        int32_t length = int32_t(json_object_array_length(json));
        RValue_InitNewArray(out, length);
        for (int32_t i = length - 1; i >= 0; --i) {
            LocalValue child;
            std::string index = std::to_string(i);
            RValue_FromJSON(&child.v, index.c_str(), json_object_array_get_idx(json, size_t(i)));
            RValueArray_SetElement(out, &child.v, nullptr, i);
        }
        break;
    }
    case json_type_string: {
        const char* text = json_object_get_string(json);
        if (text == nullptr || text[0] != '@' || JsonParsePlainStrings || !SpecialString(text, out))
            RValue_InitString(out, text != nullptr ? text : "");
        break;
    }
    }
    LocalValue revived;
    if (CallWithKey(JsonParseReviver, key, out, &revived.v)) {
        RValue_ReleaseIfRef(out);
        RValue_CopyConstruct(out, &revived.v);
    }
}

bool JSON_Parse(RValue* out, const char* text)
{
    RValue_InitUndefined(out);
    if (text == nullptr) return true;
    json_tokener* tokener = json_tokener_new();
    size_t length = std::strlen(text);
    // The terminating zero ends a bare number at the end of the text.
    json_object* json = json_tokener_parse_ex(tokener, text, int(length + 1));
    if (json == nullptr) {
        json_tokener_error error = json_tokener_get_error(tokener);
        json_tokener_free(tokener);
        if (error == json_tokener_success) return true;  // the literal null
        g_lastError = json_tokener_error_desc(error);
        return false;
    }
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    while (end < length && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (JsonStrictParsing && end < length) {
        g_lastError = "extra characters at the end of JSON";
        json_object_put(json);
        return false;
    }
    struct Put {
        json_object* json;
        ~Put() { json_object_put(json); }
    } put{json};
    RValue_FromJSON(out, nullptr, json);
    return true;
}

void JSONValueToDsValue(json_object* json, RValue* out)
{
    RValue_InitUndefined(out);
    switch (json != nullptr ? json_object_get_type(json) : json_type_null) {
    case json_type_boolean: RValue_InitReal(out, json_object_get_boolean(json) ? 1.0 : 0.0); break;
    case json_type_double: RValue_InitReal(out, json_object_get_double(json)); break;
    case json_type_int: IntToValue(json, out); break;
    case json_type_string: {
        const char* text = json_object_get_string(json);
        if (!SpecialString(text, out)) RValue_InitString(out, text);
        break;
    }
    default: break;
    }
}

int32_t JSONObjectToDsMap(json_object* object)
{
    DsLock lock;
    auto* map = new CDS_Map();
    JSONObjectFillDsMap(object, map);
    int32_t index = DS_AllocMapSlot();
    g_DsMapTable.items[index] = map;
    return index;
}

void JSONObjectFillDsMap(json_object* object, CDS_Map* map)
{
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, name, member)
    {
        LocalValue key;
        RValue_InitString(&key.v, name);
        LocalValue value;
        ToDsValue(member, &value.v);
        map->Add(&key.v, &value.v);
    }
}

int32_t JSONArrayToDsList(json_object* value, const char* name)
{
    auto* list = new CDS_List();
    JSONArrayFillDsList(value, name, list);
    int32_t index = DS_AllocListSlot();
    g_DsListTable.items[index] = list;
    return index;
}

void JSONArrayFillDsList(json_object* value, const char* name, CDS_List* list)
{
    json_object* array = value;
    if (name != nullptr && !json_object_object_get_ex(value, name, &array)) return;
    if (!json_object_is_type(array, json_type_array)) return;
    size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; ++i) {
        LocalValue element;
        ToDsValue(json_object_array_get_idx(array, i), &element.v);
        list->Add(&element.v);
    }
}

void JSON_ParseRefText(RValue* out, const char* text)
{
    RValue_InitUndefined(out);
    const char* typeStart = text + 5;  // after "@ref "
    const char* open = std::strchr(typeStart, '(');
    if (open == nullptr) return;
    std::string typeName(typeStart, size_t(open - typeStart));
    const char* close = std::strchr(open + 1, ')');
    std::string target = close != nullptr ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
    int32_t found = RefType_FromName(typeName.c_str());
    if (found == -1) return;
    uint32_t tag = uint32_t(found);
    uint32_t group = tag >> 24;
    int32_t index = -1;
    if (group == REFTYPE_GROUP_ASSET) {
        int kind = -1;
        int asset = Asset_FindByName(target.c_str(), &kind);
        if (asset >= 0 && kind == int(tag & 0xFFFFu) && Ref_Exists(tag, asset)) index = asset;
    } else if (group == REFTYPE_GROUP_DATA_STRUCTURE || group == REFTYPE_GROUP_RUNTIME_OBJECT ||
               group == REFTYPE_GROUP_RESOURCE) {
        int32_t number = int32_t(std::strtol(target.c_str(), nullptr, 10));
        if (Ref_Exists(tag, number))
            index = number;
        else if (tag == REFTYPE_TAG_INSTANCE)
            index = -4;
    } else {
        return;
    }
    RValue_InitRef(out, tag, index);
}

// ---- Map JSON text helpers.

void DsMap_ToJsonText(int32_t mapIndex, char** text)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (map == nullptr) return;
    json_object* json = DsMapToJSONObject(map);
    const char* written = json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED);
    if (*text != nullptr) MemoryManager_Free(*text);
    *text = String_Duplicate(written);
    json_object_put(json);
}

int32_t DsMap_FromJsonText(const char* text, int32_t mapIndex)
{
    json_object* json = text != nullptr ? json_tokener_parse(text) : nullptr;
    if (json == nullptr) return -1;
    int32_t result = -1;
    if (json_object_is_type(json, json_type_object)) {
        DsLock lock;
        if (mapIndex < 0) {
            result = JSONObjectToDsMap(json);
        } else if (CDS_Map* map = DS_MapAt(mapIndex)) {
            JSONObjectFillDsMap(json, map);
        }
    }
    json_object_put(json);
    return result;
}
