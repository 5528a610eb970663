#pragma once
// Script values as JSON values of the JSON library (json-c), both ways.
//
// Values plain JSON cannot carry travel as strings of a fixed shape: NaN and
// the infinities as "@@nan$$", "@@infinity$$", "@@-infinity$$", an int64 that
// is neither a 32-bit int nor exactly a double as "@i64@<hex>$i64$", and a
// reference as "@ref <type>(<name or index>)". A value marked as holding a
// ds_map or ds_list index (bits 31 and 30 of its kind word) is written as that
// map or list. Anything met again while it is being converted (a struct,
// array, map or list inside itself) becomes JSON null.
//
// json-c allocates with the C heap and offers no allocation hook, so its
// values do not go through the memory manager.
#include <cstdint>

struct RValue;
struct json_object;
class VQObjectBase;
class CDS_Map;
class CDS_List;

// ---- Settings and per-call state (main thread).

// Text after the parsed value other than white space is an error; set from
// the game's options when they load.
extern bool JsonStrictParsing;
// json_stringify's filter and json_parse's reviver while their call runs (null:
// none; used only when callable), and json_parse's plain-strings switch. Their
// built-ins save them on entry and restore them on every exit.
extern const RValue* JsonStringifyFilter;
extern const RValue* JsonParseReviver;
extern bool JsonParsePlainStrings;
// The last parse error.
const char* JsonLastError();

// ---- Values to JSON.

// A new JSON value that the caller owns (json_object_put), or null for JSON
// null. `key` names the value for the filter; it may be null. Takes
// "DsMutex" for the marked forms.
json_object* RValue_ToJSON(const char* key, const RValue* value);
// A new JSON object of the map's entries in iteration order, each named by its
// key's text. The caller holds "DsMutex".
json_object* DsMapToJSONObject(CDS_Map* map);
// A new JSON object of the struct's members and then those of each prototype,
// nearer first, each name once; unset members, function objects and the
// statics marker are left out.
json_object* Struct_ToJSONObject(VQObjectBase* object);

// ---- JSON to values.

// json_parse's reading: objects become structs, arrays arrays, then the
// reviver (when callable) replaces the converted value. `out` is fresh storage.
void RValue_FromJSON(RValue* out, const char* key, json_object* json);
// `out` (fresh storage) becomes the parsed value (undefined for a null text or
// the literal null). False, with the error in JsonLastError, when the text is
// no JSON or, with strict parsing, has more than white space after the value.
bool JSON_Parse(RValue* out, const char* text);
// json_decode's scalars: booleans as reals, big ints as int64, the special
// string forms. `out` is fresh storage.
void JSONValueToDsValue(json_object* json, RValue* out);
// A new map (256 buckets) filled from the object, in the first free map slot;
// its index. Takes "DsMutex".
int32_t JSONObjectToDsMap(json_object* object);
// Members in document order; nested objects and arrays become new maps and
// lists stored as marked indices.
void JSONObjectFillDsMap(json_object* object, CDS_Map* map);
// A new list from the array (or from the object's member of that name) in the
// first free list slot; its index. Callers hold "DsMutex".
int32_t JSONArrayToDsList(json_object* value, const char* name);
void JSONArrayFillDsList(json_object* value, const char* name, CDS_List* list);
// "@ref <type>(<target>)": the reference when its target exists, the type
// with index -1 (-4 for instances) when not, undefined for an unknown type or
// a text without "(". `out` is fresh storage.
void JSON_ParseRefText(RValue* out, const char* text);

// ---- Map JSON text helpers (any thread; both take "DsMutex").

// When the index holds a map: *text (memory manager, freed first) becomes a new
// copy of the map's JSON text in the library's spaced form.
void DsMap_ToJsonText(int32_t mapIndex, char** text);
// Text that is no JSON: -1, nothing made. An index below 0: a new map from the
// object, its index. Otherwise the object's members are added to the map at
// that index (none when it holds no map) and the result is -1.
int32_t DsMap_FromJsonText(const char* text, int32_t mapIndex);
