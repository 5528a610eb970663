#pragma once
// Script values as JSON values of the JSON library (json-c).
//
// Least form of the value conversion: plain values, arrays and structs. The
// data-structure marks (ds_map and ds_list handles) and json_stringify's
// filter join with the data-structure built-ins.
//
// json-c allocates with the C heap and offers no allocation hook, so its
// values do not go through the memory manager.
#include <cstdint>

struct RValue;
struct json_object;
class VQObjectBase;

// A new JSON value that the caller owns (json_object_put), or null for JSON
// null: reals (NaN and the infinities as "@@nan$$", "@@infinity$$",
// "@@-infinity$$"), strings, arrays, pointers, undefined, structs, int32,
// int64 (outside the double range as "@i64@<hex>$i64$"), bools and
// references ("@ref <type>(...)"). An array or struct met again inside
// itself gives JSON null. `key` names the value for a filter; it may be null.
json_object* RValue_ToJSON(const char* key, const RValue* value);

// A new JSON object of the struct's members and then those of each prototype,
// nearer first, each name once; unset members, function objects and the
// statics marker are left out.
json_object* Struct_ToJSONObject(VQObjectBase* object);
