#include "Files/Code/ArgGetters.h"

#include <cstring>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text the getters hand to the object model's number conversion: it starts
// with a decimal digit (ArgAsFloat also takes "-" and a digit).
bool IsDigitLed(const RValue* value, bool allowMinus)
{
    const char* text = RValue_StringText(value);
    if (text == nullptr) return false;
    if (IsDigit(text[0])) return true;
    return allowMinus && text[0] == '-' && IsDigit(text[1]);
}

// The object model's number for a struct or a digit-led text: a real, or an
// int64 for some hexadecimal texts.
RValue NumberOf(const RValue* value, bool want64)
{
    RValue number;
    number.flags = 0;
    RValue_InitReal(&number, 0.0);
    JS_ToNumber(&number, value, want64);
    if (RValue_Kind(&number) != VALUE_REAL && RValue_Kind(&number) != VALUE_INT64) {
        // A conversion that made no number leaves a kind the getters cannot
        // take; count it as 0 rather than reading a stray payload.
        RValue_ReleaseIfRef(&number);
        RValue_InitReal(&number, 0.0);
    }
    return number;
}

void ReportType(const char* expecting, const RValue* value, int32_t index)
{
    RuntimeError("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), index + 1,
                 RValue_KindName(value), expecting);
}

}  // namespace

double ArgAsReal(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_INT32:
    case VALUE_REF:
        return double(int32_t(uint32_t(value->bits)));
    case VALUE_INT64:
        return double(value->v64);
    case VALUE_STRING:
        if (!IsDigitLed(value, false)) break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        RValue number = NumberOf(value, false);
        return ArgAsReal(&number, 0);
    }
    default:
        break;
    }
    ReportType("Number (VQGR)", value, index);
    return 0.0;
}

float ArgAsFloat(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return float(value->real);
    case VALUE_INT32:
    case VALUE_REF:
        return float(int32_t(uint32_t(value->bits)));
    case VALUE_INT64:
        return float(value->v64);
    case VALUE_STRING:
        if (!IsDigitLed(value, true)) break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        RValue number = NumberOf(value, false);
        return ArgAsFloat(&number, 0);
    }
    default:
        break;
    }
    ReportType("Number (VQGF)", value, index);
    return 0.0f;
}

int32_t ArgAsInt32(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return int32_t(uint32_t(uint64_t(Real_TruncToInt64(value->real))));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return int32_t(uint32_t(value->bits));
    case VALUE_STRING:
        if (!IsDigitLed(value, false)) break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        RValue number = NumberOf(value, false);
        return ArgAsInt32(&number, 0);
    }
    default:
        break;
    }
    ReportType("Number (VQGI32)", value, index);
    return 0;
}

uint32_t ArgAsUInt32(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (value->real < 0.0) return uint32_t(Real_TruncToInt32(value->real));
        return uint32_t(uint64_t(Real_TruncToInt64(value->real)));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return uint32_t(value->bits);
    case VALUE_STRING:
        if (!IsDigitLed(value, false)) break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        RValue number = NumberOf(value, false);
        return ArgAsUInt32(&number, 0);
    }
    default:
        break;
    }
    ReportType("Number (VQGU32)", value, index);
    return 0;
}

int64_t ArgAsInt64(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncToInt64(value->real);
    case VALUE_INT32:
    case VALUE_REF:
        return int64_t(int32_t(uint32_t(value->bits)));
    case VALUE_INT64:
        return value->v64;
    case VALUE_STRING:
        if (!IsDigitLed(value, false)) break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        RValue number = NumberOf(value, true);
        return ArgAsInt64(&number, 0);
    }
    default:
        break;
    }
    ReportType("Number", value, index);
    return 0;
}

bool ArgAsBool(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        return value->real > 0.5;
    case VALUE_BOOL:
        return value->real != 0.0;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return value->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return int32_t(uint32_t(value->bits)) > 0;
    case VALUE_INT64:
        return value->v64 > 0;
    case VALUE_UNDEFINED:
        return false;
    default:
        break;
    }
    ReportType("Boolean (VQGB)", value, index);
    return false;
}

const char* ArgAsString(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        return RValue_StringTextOrEmpty(value);
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        struct OwnedText {
            ~OwnedText() { TextBuffer_Free(&buffer); }
            TextBuffer buffer{};
        } text;
        TextBuffer_AppendValue(&text.buffer, value);
        size_t length = text.buffer.data != nullptr ? size_t(text.buffer.length) : 0;
        auto* copy = static_cast<char*>(Nursery_Alloc(length + 1));
        if (copy == nullptr) return g_EmptyText;
        if (length > 0) std::memcpy(copy, text.buffer.data, length);
        copy[length] = '\0';
        return copy;
    }
    default:
        break;
    }
    ReportType("String (VQGS)", value, index);
    return g_EmptyText;
}

void* ArgAsPointer(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    if (RValue_Kind(value) == VALUE_PTR) return value->ptr;
    ReportType("Pointer", value, index);
    return nullptr;
}

intptr_t ArgAsPointerOrNumber(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        return intptr_t(Real_TruncToInt64(value->real));
    case VALUE_PTR:
    case VALUE_INT64:
        return intptr_t(value->v64);
    case VALUE_INT32:
    case VALUE_REF:
        return intptr_t(int32_t(uint32_t(value->bits)));
    default:
        break;
    }
    ReportType("Number or Pointer", value, index);
    return -1;
}

VQObjectBase* ArgAsStruct(const RValue* arguments, int32_t index)
{
    const RValue* value = &arguments[index];
    if (value->kind == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind != OBJECT_KIND_INSTANCE)
        return value->obj;
    RuntimeError("%s argument %d incorrect type (%s) needs to be a struct", Builtin_CurrentName(), index + 1,
                 RValue_KindName(value));
    return nullptr;
}

ArrayRef* ArgAsArray(const RValue* arguments, int32_t index, bool rejectImmutable)
{
    const RValue* value = &arguments[index];
    if (RValue_Kind(value) != VALUE_ARRAY) {
        RuntimeError("%s :: argument %d is not an array", Builtin_CurrentName(), index);
        return nullptr;
    }
    ArrayRef* array = value->arr;
    if (array != nullptr && rejectImmutable && (array->flags & ARRAY_FLAG_IMMUTABLE) != 0) {
        RuntimeError("%s :: argument %d cannot be an immutable array", Builtin_CurrentName(), index);
        return nullptr;
    }
    return array;
}

RValue* ArgAsCallable(RValue* arguments, int32_t index, CInstance* self, CInstance* other)
{
    RValue* value = &arguments[index];
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SCRIPTREF) return value;

    bool numeric = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                   (kind == VALUE_REF && uint32_t(value->bits >> 32) == REFTYPE_TAG_SCRIPT);
    FunctionIndexTest namesFunction = Builtin_FunctionIndexTest();
    BuiltinFunction method = Builtin_MethodFunction();
    if (numeric && namesFunction != nullptr && method != nullptr) {
        int32_t functionIndex = RValue_ToInt32(value);
        if (namesFunction(functionIndex)) {
            auto* result = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
            if (result != nullptr) {
                result->bits = 0;
                result->flags = 0;
                result->kind = VALUE_UNDEFINED;
                RValue methodArguments[2];
                methodArguments[0].bits = 0;
                methodArguments[0].flags = 0;
                methodArguments[0].kind = VALUE_UNDEFINED;
                methodArguments[1].flags = 0;
                RValue_InitReal(&methodArguments[1], double(functionIndex));
                BuiltinNameScope running("method");
                method(*result, self, other, 2, methodArguments);
                return result;
            }
        }
    }
    RuntimeError("%s :: argument %d is neither a method or a function", Builtin_CurrentName(), index);
    return nullptr;
}

int64_t ArgAsRef(const RValue* arguments, int32_t index, uint32_t wantedTag, bool quiet)
{
    const RValue* value = &arguments[index];
    switch (RValue_Kind(value)) {
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        if (!quiet) ReportType(RefType_Name(wantedTag), value, index);
        return ARG_REF_INVALID;
    case VALUE_REF: {
        uint32_t tag = uint32_t(value->bits >> 32);
        if (tag == wantedTag) return value->v64;
        if (!quiet)
            RuntimeError("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), index + 1,
                         RefType_Name(tag), RefType_Name(wantedTag));
        return ARG_REF_INVALID;
    }
    default:
        return int64_t(ArgAsInt32(arguments, index));
    }
}

int32_t ArgAsRefIndexBounded(const RValue* arguments, int32_t index, uint32_t wantedTag, int32_t count,
                             void* const* itemTable, bool allowInvalid, bool quiet)
{
    int32_t itemIndex = int32_t(uint32_t(uint64_t(ArgAsRef(arguments, index, wantedTag, quiet))));
    if (!allowInvalid) {
        bool outside = itemIndex < 0 || itemIndex >= count;
        if (outside || (itemTable != nullptr && itemTable[itemIndex] == nullptr))
            RuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(),
                         index + 1, RefType_Name(wantedTag), itemIndex, count);
    }
    return itemIndex;
}

int64_t ArgAsRefIndexValidated(const RValue* arguments, int32_t index, uint32_t wantedTag, RefIndexTest test,
                               bool allowInvalid, bool quiet)
{
    int64_t reference = ArgAsRef(arguments, index, wantedTag, quiet);
    int32_t itemIndex = int32_t(uint32_t(uint64_t(reference)));
    if (allowInvalid || test == nullptr) return reference;
    if (test(itemIndex)) return itemIndex;
    RuntimeError("%s argument %d invalid reference to (%s) - requested %d", Builtin_CurrentName(), index + 1,
                 RefType_Name(wantedTag), itemIndex);
    return itemIndex;
}

bool CheckInstanceContext(const VQObjectBase* self)
{
    if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE) return true;
    RuntimeError("%s() must be called in an instance context", Builtin_CurrentName());
    return false;
}
