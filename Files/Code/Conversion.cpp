#include "Files/Code/Conversion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/CodeAllocation.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/SerialiseCollections.h"
#include "Files/Code/Value.h"

#include "Platform/Crc32.h"

bool g_StrictNumberParsing = true;

namespace {

uint32_t TextChecksum(const char* text) { return Crc32_ComputeString(text); }

bool IsDigitOfBase(char c, int base)
{
    switch (base) {
    case 2: return c == '0' || c == '1';
    case 16: return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    default: return c >= '0' && c <= '9';
    }
}

// "0b" and "0x" (lower-case letters only) choose base 2 and 16.
int BaseOf(const char* text, const char** digits)
{
    if (text[0] == '0' && text[1] == 'b') {
        *digits = text + 2;
        return 2;
    }
    if (text[0] == '0' && text[1] == 'x') {
        *digits = text + 2;
        return 16;
    }
    *digits = text;
    return 10;
}

// Reads the digit groups that follow separators after a first group ending at
// *position: value = value x base^(group length) + group, wrapping in 64 bits.
// *position ends at the first character that is not part of the number.
uint64_t ReadSeparatedGroups(uint64_t value, int base, const char** position)
{
    const char* p = *position;
    while (*p == '_') {
        const char* group = p;
        while (*group == '_') ++group;
        if (!IsDigitOfBase(*group, base)) break;
        char* stop = nullptr;
        int64_t groupValue = std::strtoll(group, &stop, base);
        uint64_t scale = 1;
        for (const char* c = group; c < stop; ++c) scale *= uint64_t(base);
        value = value * scale + uint64_t(groupValue);
        p = stop;
    }
    *position = p;
    return value;
}

// The same for the 32-bit parser, whose product is taken in floating point.
int32_t ReadSeparatedGroups32(int32_t value, int base, const char** position)
{
    const char* p = *position;
    while (*p == '_') {
        const char* group = p;
        while (*group == '_') ++group;
        if (!IsDigitOfBase(*group, base)) break;
        char* stop = nullptr;
        int64_t groupValue = std::strtoll(group, &stop, base);
        double scale = std::pow(double(base), double(stop - group));
        value = Real_TruncToInt32(double(value) * scale + double(groupValue));
        p = stop;
    }
    *position = p;
    return value;
}

// The unsigned first group and the separated groups after it; false when no
// digit was read.
bool ParseUnsigned64(const char* text, uint64_t* out, const char** end)
{
    const char* digits = nullptr;
    int base = BaseOf(text, &digits);
    char* stop = nullptr;
    uint64_t value = std::strtoull(digits, &stop, base);
    if (stop == digits) {
        *out = 0;
        *end = text;
        return false;
    }
    const char* p = stop;
    *out = ReadSeparatedGroups(value, base, &p);
    *end = p;
    return true;
}

void ReportUnset(const char* what) { RuntimeError("%s argument is unset", what); }

double NaNValue() { return std::nan(""); }

// The object model's number for a struct, as a real or int64 value.
RValue StructNumber(const RValue* value)
{
    RValue number;
    number.flags = 0;
    RValue_InitReal(&number, NaNValue());
    JS_ToNumber(&number, value, false);
    if (RValue_Kind(&number) != VALUE_REAL && RValue_Kind(&number) != VALUE_INT64) {
        RValue_ReleaseIfRef(&number);
        RValue_InitReal(&number, NaNValue());
    }
    return number;
}

}  // namespace

int32_t Real_TruncToInt32(double real)
{
    // The comparisons are false for NaN, which therefore takes the fallback.
    if (real > -2147483649.0 && real < 2147483648.0) return int32_t(real);
    return INT32_MIN;
}

int64_t Real_TruncToInt64(double real)
{
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0) return int64_t(real);
    return INT64_MIN;
}

// ---- Number parsers

bool String_ParseNumber(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr) return false;
    const char* digits = nullptr;
    int base = BaseOf(text, &digits);
    const char* end = text;
    if (base == 10) {
        char* stop = nullptr;
        const char* start = text;
        double value = std::strtod(start, &stop);
        if (stop == start && std::strncmp(text, "ref ", 4) == 0) {
            start = text + 4;
            value = std::strtod(start, &stop);
        }
        *out = value;
        if (stop == start) return false;
        end = stop;
    } else {
        uint64_t value = 0;
        bool read = ParseUnsigned64(text, &value, &end);
        *out = double(value);
        if (!read) return false;
    }
    return !(g_StrictNumberParsing && *end != '\0');
}

bool String_ParseInt64(const char* text, int64_t* out)
{
    *out = 0;
    if (text == nullptr) return false;
    uint64_t value = 0;
    const char* end = text;
    bool read = ParseUnsigned64(text, &value, &end);
    *out = int64_t(value);
    if (!read) return false;
    return !(g_StrictNumberParsing && *end != '\0');
}

bool String_ParseInt32(const char* text, int32_t* out)
{
    *out = 0;
    if (text == nullptr) return false;
    const char* digits = nullptr;
    int base = BaseOf(text, &digits);
    char* stop = nullptr;
    long long first = std::strtoll(digits, &stop, base);
    if (stop == digits) return false;
    // The 32-bit reader saturates.
    int32_t value = first > INT32_MAX ? INT32_MAX : first < INT32_MIN ? INT32_MIN : int32_t(first);
    const char* end = stop;
    value = ReadSeparatedGroups32(value, base, &end);
    *out = value;
    return *end == '\0';
}

bool String_ToBool(const char* text, bool* out)
{
    double number = 0.0;
    if (String_ParseNumber(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (text != nullptr && strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    if (text != nullptr && strcasecmp(text, "false") == 0) {
        *out = false;
        return true;
    }
    *out = false;
    return false;
}

// ---- Conversions

bool RValue_ToBool(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real > 0.5;
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr) return false;
        bool truth = false;
        if (String_ToBool(text, &truth)) return truth;
        RuntimeError("unable to convert string \"%s\" to bool", text);
        return false;
    }
    case VALUE_UNDEFINED:
        return false;
    case VALUE_ARRAY:
        RuntimeError("bool argument is array");
        return false;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return value->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return int32_t(uint32_t(value->bits)) > 0;
    case VALUE_INT64:
        return value->v64 > 0;
    case VALUE_UNSET:
        ReportUnset("bool");
        return false;
    default:
        RuntimeError("bool argument incorrect type %d", int(RValue_Kind(value)));
        return false;
    }
}

int32_t RValue_ToInt32(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncToInt32(value->real);
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr) return 0;
        int32_t number = 0;
        if (!String_ParseInt32(text, &number)) RuntimeError("unable to convert string \"%s\" to integer", text);
        return number;
    }
    case VALUE_ARRAY:
        RuntimeError("I32 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return int32_t(uint32_t(value->bits));
    case VALUE_UNDEFINED:
        RuntimeError("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue number = StructNumber(value);
        return RValue_ToInt32(&number);
    }
    case VALUE_UNSET:
        RuntimeError("I32 argument is unset");
        return 0;
    default:
        RuntimeError("I32 argument incorrect type %d", int(RValue_Kind(value)));
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double real = value->real;
        if (std::isnan(real)) return 0;
        if (std::isinf(real)) return real > 0 ? INT64_MAX : INT64_MIN;
        return Real_TruncToInt64(real);
    }
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr) return 0;
        int64_t number = 0;
        if (!String_ParseInt64(text, &number)) RuntimeError("unable to convert string \"%s\" to int64", text);
        return number;
    }
    case VALUE_ARRAY:
        RuntimeError("INT64 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return value->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return int64_t(int32_t(uint32_t(value->bits)));
    case VALUE_UNDEFINED:
        RuntimeError("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue number = StructNumber(value);
        return RValue_ToInt64(&number);
    }
    case VALUE_UNSET:
        RuntimeError("I64 argument is unset");
        return 0;
    default:
        RuntimeError("I64 argument incorrect type %d", int(RValue_Kind(value)));
        return 0;
    }
}

double RValue_ToReal(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr) return 0.0;
        double number = 0.0;
        if (!String_ParseNumber(text, &number)) RuntimeError("unable to convert string \"%s\" to number", text);
        return number;
    }
    case VALUE_OBJECT: {
        RValue number = StructNumber(value);
        return RValue_ToReal(&number);
    }
    case VALUE_INT32:
    case VALUE_REF:
        return double(int32_t(uint32_t(value->bits)));
    case VALUE_INT64:
        return double(value->v64);
    case VALUE_UNSET:
        RuntimeError("REAL argument is unset");
        return 0.0;
    default:
        RuntimeError("REAL argument incorrect type %s", RValue_KindName(value));
        return 0.0;
    }
}

double RValue_ToRealFast(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}

intptr_t RValue_ToPointer(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return intptr_t(Real_TruncToInt64(value->real));
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr) return 0;
        return intptr_t(std::strtoll(text, nullptr, 16));
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        return intptr_t(value->v64);
    case VALUE_INT32:
    case VALUE_REF:
        return intptr_t(int32_t(uint32_t(value->bits)));
    case VALUE_UNDEFINED:
        RuntimeError("PTR argument is undefined");
        return 0;
    case VALUE_UNSET:
        RuntimeError("PTR argument is unset");
        return 0;
    default:
        RuntimeError("PTR argument incorrect type %d", int(RValue_Kind(value)));
        return 0;
    }
}

// ---- Hashes

uint64_t RValue_Hash(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        return value->str != nullptr ? TextChecksum(value->str->m_text) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_INT32:
        return uint64_t(int64_t(value->v32));
    case VALUE_UNSET:
        RuntimeError("HASH argument is unset");
        return value->bits;
    default:
        return value->bits;
    }
}

uint32_t RValue_Hash32(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        return uint32_t(Real_TruncToInt32(value->real));
    case VALUE_STRING:
        return value->str != nullptr ? TextChecksum(value->str->m_text) : 0;
    case VALUE_ARRAY:
        return value->arr != nullptr ? uint32_t(reinterpret_cast<uintptr_t>(value->arr->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        RuntimeError("HASH argument is unset");
        return uint32_t(value->bits);
    default:
        return uint32_t(value->bits);
    }
}

// ---- Serialised form

void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer)
{
    RValue field;
    field.flags = 0;
    RValue_InitInt64(&field, int64_t(value->kind));
    buffer->Write(buffer_u32, &field);
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(&field, value->real);
        buffer->Write(buffer_f64, &field);
        break;
    case VALUE_STRING:
        buffer->WriteString(RValue_StringText(value));
        break;
    case VALUE_ARRAY:
        RValue_WriteArrayToBuffer(value, buffer);
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        RValue_InitInt64(&field, value->v64);
        buffer->Write(buffer_u64, &field);
        break;
    case VALUE_INT32:
        field.v32 = value->v32;
        field.kind = VALUE_INT32;
        buffer->Write(buffer_s32, &field);
        break;
    default:
        break;
    }
}

bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer, int32_t depth)
{
    // A read that runs out of buffer leaves an undefined value rather than a
    // kind or payload made of the failure marker.
    auto fail = [value]() {
        value->bits = 0;
        value->flags = 0;
        value->kind = VALUE_UNDEFINED;
        return false;
    };
    struct Field {
        Field()
        {
            v.bits = 0;
            v.flags = 0;
            v.kind = VALUE_UNDEFINED;
        }
        ~Field() { RValue_ReleaseIfRef(&v); }
        Field(const Field&) = delete;
        Field& operator=(const Field&) = delete;
        RValue v;
    } field;

    if (buffer->Read(buffer_s32, &field.v) != BUFFER_OK) return fail();
    value->bits = 0;
    // Flags are not part of the form; a stale ownership flag must not survive
    // into a pointer read back.
    value->flags = 0;
    value->kind = uint32_t(field.v.v32);
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (buffer->Read(buffer_f64, &field.v) != BUFFER_OK) return fail();
        value->real = field.v.real;
        return true;
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        if (text == nullptr) return fail();
        uint32_t kindWord = value->kind;
        RValue_AssignString(value, text);
        value->kind = kindWord;
        MemoryManager_FreeBlock(text);
        return true;
    }
    case VALUE_ARRAY:
        if (depth >= VALUE_NESTING_LIMIT) return fail();
        return RValue_ReadArrayFromBuffer(value, buffer, depth);
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        if (buffer->Read(buffer_u64, &field.v) != BUFFER_OK) return fail();
        value->v64 = field.v.v64;
        return true;
    case VALUE_INT32:
        if (buffer->Read(buffer_s32, &field.v) != BUFFER_OK) return fail();
        value->v32 = field.v.v32;
        return true;
    default:
        return true;
    }
}

// ---- Reference types

const RefType g_RefTypes[REFTYPE_COUNT] = {
    {"instance", 0x4000001},
    {"ds_list", 0x2000001},
    {"ds_map", 0x2000002},
    {"ds_grid", 0x2000004},
    {"ds_queue", 0x2000008},
    {"ds_stack", 0x2000010},
    {"ds_priority", 0x2000020},
    {"object", 0x1000000},
    {"sprite", 0x1000001},
    {"sound", 0x1000002},
    {"room", 0x1000003},
    {"path", 0x1000004},
    {"script", 0x1000005},
    {"font", 0x1000006},
    {"timeline", 0x1000007},
    {"shader", 0x1000008},
    {"sequence", 0x1000009},
    {"animcurve", 0x100000A},
    {"particle_system_resource", 0x100000B},
    {"dbgref", 0x4000002},
    {"particle_system_instance", 0x4000004},
    {"particle_emitter", 0x4000008},
    {"particle_type", 0x4000010},
    {"buffer", 0x8000001},
    {"vertex_buffer", 0x8000002},
    {"vertex_format", 0x8000003},
    {"surface", 0x8000004},
    {"time_source", 0x8000005},
    {"layer", 0x8000006},
    {"flexpanel", 0x8000007},
    {"tilemap", 0x100000C},
    {"tileset", 0x100000D},
};

int32_t RefType_FromName(const char* name)
{
    if (name == nullptr) return -1;
    for (const RefType& row : g_RefTypes)
        if (std::strcmp(row.name, name) == 0) return int32_t(row.tag);
    return -1;
}

const char* RefType_Name(uint32_t tag)
{
    for (const RefType& row : g_RefTypes)
        if (row.tag == tag) return row.name;
    return "unknown";
}
