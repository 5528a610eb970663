#pragma once
// Conversions of values to plain numbers, and the reference types that ref
// values name.
#include <cstdint>

struct RValue;

// A value as a 32-bit integer.
// Least form: the numeric kinds only (real and bool truncated toward zero, NaN
// and values outside the s32 range giving -2147483648; int32, int64, ptr and
// ref their low 32 bits); every other kind gives 0 until the text and struct
// conversions and their error reports exist.
int32_t RValue_ToInt32(const RValue* value);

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
// The tag of refs that name a function (a built-in or a script).
constexpr uint32_t REFTYPE_TAG_SCRIPT = 0x1000005;

constexpr int REFTYPE_COUNT = 32;
extern const RefType g_RefTypes[REFTYPE_COUNT];

// The tag of the row with exactly that name, -1 when none.
int32_t RefType_FromName(const char* name);
// The name of the row with that tag, "unknown" when none.
const char* RefType_Name(uint32_t tag);
