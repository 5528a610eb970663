#pragma once
// Conversions of values to truth values, numbers and pointers; the number
// parsers behind them; the value hashes; the reference types that ref values
// name; and the serialised form in which a value is written to a buffer.
//
// A conversion that meets a kind it cannot take raises a runtime error and,
// when the report returns, gives the fallback its rule names.
#include <cstdint>

struct RValue;
class IBuffer;

// Strict number parsing: a text converts only when the whole text is read.
// On unless the game's options ask for lenient parsing.
extern bool g_StrictNumberParsing;

bool RValue_ToBool(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
double RValue_ToReal(const RValue* value);
// The payload of a real without a call, else RValue_ToReal.
double RValue_ToRealFast(const RValue* value);
intptr_t RValue_ToPointer(const RValue* value);

// Number parsers: "0b" reads base 2 and "0x" base 16 (lower-case letters
// only), otherwise base 10; "_" separates digit groups. Each returns whether
// the text is a number and leaves in *out what it read, also on failure.
bool String_ParseNumber(const char* text, double* out);
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);
// A number gives number > 0.5; else "true" or "false" in any letter case.
bool String_ToBool(const char* text, bool* out);

// Real to integer as the processor's truncating conversion does it: NaN and
// values outside the target range give the smallest integer.
int32_t Real_TruncToInt32(double real);
int64_t Real_TruncToInt64(double real);

// Value hashes: keys of the array set operations and value cloning, and the
// 32-bit form handed to native extensions.
uint64_t RValue_Hash(const RValue* value);
uint32_t RValue_Hash32(const RValue* value);

// The key hash of the runtime's id-keyed maps: value x 0x9E3779B1 + 1 (mod 2^32).
inline uint32_t HashInt(int32_t value) { return uint32_t(value) * 0x9E3779B1u + 1u; }

// The serialised form: the kind word, then the payload by kind (arrays with
// their length and elements). Reading stores the kind word unchanged without
// releasing the old content. ReadFromBuffer gives false, leaving the value
// undefined, when the buffer ends before the value does or when arrays nest
// deeper than VALUE_NESTING_LIMIT; `depth` is the number of arrays the value
// sits in.
void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer);
bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer, int32_t depth = 0);

// One row of the reference-type table: a ref value carries the tag in its upper
// 32 bits; the tag's upper byte is its group.
struct RefType {
    const char* name;
    uint32_t tag;
};

constexpr uint32_t REFTYPE_GROUP_ASSET = 0x01;
constexpr uint32_t REFTYPE_GROUP_DATA_STRUCTURE = 0x02;
constexpr uint32_t REFTYPE_GROUP_RUNTIME_OBJECT = 0x04;
constexpr uint32_t REFTYPE_GROUP_RESOURCE = 0x08;
// The tags of the reference kinds the runner makes and reads itself.
constexpr uint32_t REFTYPE_TAG_OBJECT = 0x1000000;
constexpr uint32_t REFTYPE_TAG_SPRITE = 0x1000001;
constexpr uint32_t REFTYPE_TAG_ROOM = 0x1000003;
constexpr uint32_t REFTYPE_TAG_PATH = 0x1000004;
// Refs that name a function (a built-in or a script).
constexpr uint32_t REFTYPE_TAG_SCRIPT = 0x1000005;
constexpr uint32_t REFTYPE_TAG_TILEMAP = 0x100000C;
constexpr uint32_t REFTYPE_TAG_DS_MAP = 0x2000002;
constexpr uint32_t REFTYPE_TAG_INSTANCE = 0x4000001;
constexpr uint32_t REFTYPE_TAG_SURFACE = 0x8000004;
constexpr uint32_t REFTYPE_TAG_LAYER = 0x8000006;

constexpr int REFTYPE_COUNT = 32;
extern const RefType g_RefTypes[REFTYPE_COUNT];

// The tag of the row with exactly that name, -1 when none.
int32_t RefType_FromName(const char* name);
// The name of the row with that tag, "unknown" when none.
const char* RefType_Name(uint32_t tag);
