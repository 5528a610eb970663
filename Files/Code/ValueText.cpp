#include "Files/Code/ValueText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/RecursionSet.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructToString.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"

int32_t g_ValueTextNesting = 0;

namespace {

struct Output {
    char** position;
    char** start;
    int32_t* capacity;
};

// The printing state is process-wide; these keep it right also when a report
// raised while printing unwinds through here.
struct NestingRaised {
    NestingRaised() { ++g_ValueTextNesting; }
    ~NestingRaised() { --g_ValueTextNesting; }
    NestingRaised(const NestingRaised&) = delete;
    NestingRaised& operator=(const NestingRaised&) = delete;
};

struct NestingCleared {
    NestingCleared() : saved(g_ValueTextNesting) { g_ValueTextNesting = 0; }
    ~NestingCleared() { g_ValueTextNesting = saved; }
    NestingCleared(const NestingCleared&) = delete;
    NestingCleared& operator=(const NestingCleared&) = delete;
    int32_t saved;
};

struct BeingPrinted {
    explicit BeingPrinted(const void* object) : object(object) { RecursionSet_Insert(object); }
    ~BeingPrinted() { RecursionSet_Remove(object); }
    BeingPrinted(const BeingPrinted&) = delete;
    BeingPrinted& operator=(const BeingPrinted&) = delete;
    const void* object;
};

// A temporary value, released at scope exit.
// Makes room for the piece and its NUL: a capacity below the need becomes the
// larger of twice the capacity and need + 1.
void Append(const Output& out, const char* piece, size_t length)
{
    int64_t used = *out.position - *out.start;
    int64_t need = used + int64_t(length) + 1;
    if (*out.capacity < need) {
        int64_t grown = int64_t(*out.capacity) * 2;
        if (grown < need + 1) grown = need + 1;
        if (grown > INT32_MAX) {
            RuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                         (unsigned long long)grown);
            return;
        }
        auto* block = static_cast<char*>(Code_Resize(*out.start, uint64_t(grown)));
        if (block == nullptr) return;
        *out.start = block;
        *out.position = block + used;
        *out.capacity = int32_t(grown);
    }
    std::memcpy(*out.position, piece, length);
    *out.position += length;
    **out.position = '\0';
}

void Append(const Output& out, const char* piece) { Append(out, piece, std::strlen(piece)); }

void AppendFormat(const Output& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(const Output& out, const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) Append(out, text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

void AppendReal(const Output& out, double real)
{
    if (std::isnan(real)) {
        Append(out, "NaN");
    } else if (std::isinf(real)) {
        Append(out, real < 0 ? "-inf" : "inf");
    } else if (real == std::trunc(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0) {
        AppendFormat(out, "%lld", (long long)real);
    } else {
        // The largest finite double prints with 309 digits before the point.
        char text[400];
        int n = snprintf(text, sizeof text, "%.2f", real);
        if (n > 0) Append(out, text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
    }
}

void AppendString(const Output& out, const RValue* value)
{
    const StringRef* record = value->str;
    if (record == nullptr || record->m_text == nullptr) return;
    bool quoted = g_ValueTextNesting > 0;
    if (quoted) Append(out, "\"");
    Append(out, record->m_text, size_t(record->Length()));
    if (quoted) Append(out, "\"");
}

void AppendArray(const Output& out, const RValue* value)
{
    NestingRaised nested;
    ArrayRef* array = value->arr;
    if (array == nullptr || RecursionSet_Contains(array)) {
        Append(out, "\"Warning: recursive array found\"");
        return;
    }
    // Each level is a nested call: an array nested deeper than values are
    // read with is cut short rather than allowed to run the stack out.
    if (g_ValueTextNesting > VALUE_NESTING_LIMIT) {
        Append(out, "\"Warning: array nesting too deep\"");
        return;
    }
    BeingPrinted printing(array);
    Append(out, "[ ");
    // Reading an element never changes the array value itself.
    auto* source = const_cast<RValue*>(value);
    for (int32_t i = 0; i < array->length; ++i) {
        if (i > 0) Append(out, ",");
        LocalValue element;
        RValueArray_GetElement(&element.v, source, nullptr, i, false, false);
        RValue_AppendText(out.position, out.start, out.capacity, &element.v);
    }
    Append(out, " ]");
}

void AppendStruct(const Output& out, const RValue* value)
{
    VQObjectBase* object = value->obj;
    if (object == nullptr) {
        Append(out, "null");
        return;
    }
    NestingRaised nested;
    if (RecursionSet_Contains(object)) {
        Append(out, "\"Warning: recursive struct found\"");
        return;
    }
    BeingPrinted printing(object);
    LocalValue result;
    bool called;
    {
        // The struct's own text decides its quoting afresh.
        NestingCleared topLevel;
        called = Struct_CallToString(object, &result.v);
    }
    if (!called) return;
    const char* text = RValue_StringText(&result.v);
    if (text != nullptr) Append(out, text, size_t(result.v.str->Length()));
}

void AppendRef(const Output& out, const RValue* value)
{
    uint32_t tag = uint32_t(value->bits >> 32);
    int32_t index = int32_t(uint32_t(value->bits));
    const char* typeName = RefType_Name(tag);
    if ((tag >> 24) == REFTYPE_GROUP_ASSET && index >= 0) {
        const char* assetName = Asset_GetName(index, int(tag & 0xFFFFFFu));
        if (assetName != nullptr) {
            Append(out, "ref ");
            Append(out, typeName);
            Append(out, " ");
            Append(out, assetName);
            return;
        }
    }
    AppendFormat(out, "ref %s %d", typeName, index);
}

}  // namespace

void RValue_AppendText(char** writePosition, char** bufferStart, int32_t* capacity, const RValue* value)
{
    const Output out{writePosition, bufferStart, capacity};
    switch (RValue_Kind(value)) {
    case VALUE_REAL: AppendReal(out, value->real); break;
    case VALUE_STRING: AppendString(out, value); break;
    case VALUE_ARRAY: AppendArray(out, value); break;
    case VALUE_PTR:
        if (value->ptr == nullptr)
            Append(out, "null");
        else
            AppendFormat(out, "%p", value->ptr);
        break;
    case VALUE_UNDEFINED: Append(out, "undefined"); break;
    case VALUE_OBJECT: AppendStruct(out, value); break;
    case VALUE_INT32: AppendFormat(out, "%d", value->v32); break;
    case VALUE_INT64: AppendFormat(out, "%lld", (long long)value->v64); break;
    case VALUE_BOOL: Append(out, value->real == 0.0 ? "0" : "1"); break;
    case VALUE_REF: AppendRef(out, value); break;
    case VALUE_UNSET: RuntimeError("STRING argument is unset"); break;
    default: break;  // vec3, vec4, vec44, accessor, null, iterator
    }
}
