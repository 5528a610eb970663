#include "Files/Function/Function_Json.h"

#include <json-c/json.h>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"

namespace {

// The per-call JSON state saved on entry and restored on every exit, a raised
// error included, so a filter or reviver that calls the JSON built-ins again
// sees its own.
class JsonCallState {
public:
    JsonCallState() : m_filter(JsonStringifyFilter), m_reviver(JsonParseReviver), m_plain(JsonParsePlainStrings) {}
    ~JsonCallState()
    {
        JsonStringifyFilter = m_filter;
        JsonParseReviver = m_reviver;
        JsonParsePlainStrings = m_plain;
    }
    JsonCallState(const JsonCallState&) = delete;
    JsonCallState& operator=(const JsonCallState&) = delete;

private:
    const RValue* m_filter;
    const RValue* m_reviver;
    bool m_plain;
};

// Owns a JSON value for a scope.
struct JsonHolder {
    json_object* json;
    ~JsonHolder()
    {
        if (json != nullptr) json_object_put(json);
    }
};

void SetEmptyString(RValue& result)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    result.kind = VALUE_STRING;
    result.str = nullptr;
}

int Flags(bool pretty) { return pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN; }

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    SetEmptyString(result);
    int32_t index = ArgAsInt32(arguments, 0);
    bool pretty = argc >= 2 && ArgAsBool(arguments, 1);
    DsLock lock;
    CDS_Map* map = DS_MapAt(index);
    if (map == nullptr) return;
    JsonHolder holder{DsMapToJSONObject(map)};
    RValue_AssignString(&result, json_object_to_json_string_ext(holder.json, Flags(pretty)));
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    json_object* json = nullptr;
    const char* text = RValue_StringText(&arguments[0]);
    json_object* value = nullptr;
    if (RValue_Kind(&arguments[0]) == VALUE_STRING && text != nullptr) {
        value = json_tokener_parse(text);
        if (value == nullptr) value = json_object_new_string(text);
    } else {
        value = json_object_new_double(ArgAsReal(arguments, 0));
    }
    if (json_object_is_type(value, json_type_object)) {
        json = value;
    } else {
        json = json_object_new_object();
        if (json_object_object_add(json, "default", value) != 0) {
            json_object_put(value);
            json_object_put(json);
            DS_InitHandle(&result, DS_TAG_MAP, -1);
            return;
        }
    }
    JsonHolder holder{json};
    DS_InitHandle(&result, DS_TAG_MAP, JSONObjectToDsMap(json));
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    if (argc < 1) {
        RuntimeError("json_stringify expects a parameter");
        return;
    }
    bool pretty = argc >= 2 && ArgAsBool(arguments, 1);
    JsonCallState saved;
    JsonStringifyFilter = argc >= 3 ? &arguments[2] : nullptr;
    JsonHolder holder{RValue_ToJSON(nullptr, &arguments[0])};
    RValue_AssignString(&result, holder.json != nullptr ? json_object_to_json_string_ext(holder.json, Flags(pretty))
                                                        : "null");
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    if (RValue_Kind(&arguments[0]) != VALUE_STRING) {
        RuntimeError("json_parse : expects a string argument");
        return;
    }
    JsonCallState saved;
    JsonParsePlainStrings = argc >= 3 && ArgAsBool(arguments, 2);
    JsonParseReviver = argc >= 2 && RValue_Kind(&arguments[1]) != VALUE_UNDEFINED ? &arguments[1] : nullptr;
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
    const char* text = RValue_StringText(&arguments[0]);
    if (text == nullptr) return;
    if (!JSON_Parse(&result, text)) RuntimeError("JSON parse error : %s", JsonLastError());
}

}  // namespace

void Json_RegisterFunctions()
{
    Function_Register("json_encode", F_JsonEncode, -1, true);
    Function_Register("json_decode", F_JsonDecode, 1, true);
    Function_Register("json_stringify", F_JsonStringify, -1, true);
    Function_Register("json_parse", F_JsonParse, -1, true);
}
